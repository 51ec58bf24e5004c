#pragma once

#include <string>

#include "common/byte_string.h"

// One report line as UTF-8 text for a terminal, ending in a line feed: what a
// PC text screen would show for it. Drawn bytes become their code page 437
// pictures, a cursor-right byte a blank, a tab blanks to the next stop of 8,
// LF and CR line breaks. Bytes that only act on a screen (bell, vertical tab,
// form feed, cursor left, up, down) show nothing. No control byte of the
// line ever reaches the terminal, so a message cannot drive it.
std::string renderLineForTerminal(const ByteString& line);
