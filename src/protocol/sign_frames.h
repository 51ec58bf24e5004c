#pragma once

#include "common/byte_string.h"
#include "protocol/display_properties.h"

// The two frames sent to the sign, in the simplest form of its protocol:
// sync NULs, a header addressing every sign, one command, EOT. No checksum.

// The five NUL bytes that open every frame.
ByteString buildSyncPrefix();

// Reserves 2000 bytes for text file A (always the same 24 bytes).
ByteString buildMemoryConfigurationFrame(const ByteString& syncPrefix);

// Writes the message into text file A with a position, mode and colour.
// The fields are appended as they are: nothing is escaped, checked or cut.
ByteString buildTextFrame(const ByteString& syncPrefix, const DisplayProperties& properties);
