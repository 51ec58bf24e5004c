#pragma once

#include <string>

#include "common/byte_string.h"

// What the terminal's character set can show.
enum class TerminalCharset {
    utf8,  // code page 437 pictures as UTF-8
    ascii, // anything else: only printable ASCII is trusted
};

// One report line as text for a terminal, ending in a line feed: what a PC
// text screen would show for it. Drawn bytes become their code page 437
// pictures (in plain ASCII, printable ASCII stays and every other picture
// becomes '.'), a cursor-right byte a blank, a tab blanks to the next stop of
// 8, LF and CR line breaks. Bytes that only act on a screen (bell, vertical
// tab, form feed, cursor left, up, down) show nothing. No control byte of the
// line ever reaches the terminal, so a message cannot drive it; in ASCII no
// byte above 0x7F is written either, since an 8-bit terminal takes 0x80-0x9F
// for control codes.
std::string renderLineForTerminal(const ByteString& line, TerminalCharset charset = TerminalCharset::utf8);
