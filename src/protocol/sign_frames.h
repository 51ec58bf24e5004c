#pragma once

#include <cstddef>

#include "common/byte_string.h"
#include "protocol/display_properties.h"

// The two frames sent to the sign, in the simplest form of its protocol:
// sync NULs, a header addressing every sign, one command, EOT. No checksum.

// The five NUL bytes that open every frame.
ByteString buildSyncPrefix();

// The bytes the memory-configuration frame reserves for text file A.
inline constexpr std::size_t textFileSize = 2000;

// Reserves textFileSize bytes for text file A (always the same 24 bytes).
ByteString buildMemoryConfigurationFrame(const ByteString& syncPrefix);

// Writes the message into text file A with a position, mode and colour.
// The fields are appended as they are: nothing is escaped, checked or cut.
ByteString buildTextFrame(const ByteString& syncPrefix, const DisplayProperties& properties);

// How many bytes of the message text file A keeps: the file holds everything
// the text frame puts after its label (ESC, position, mode, colour, message),
// so those taken before the message leave that much less room for it.
std::size_t messageRoomInTextFile(const DisplayProperties& properties);
