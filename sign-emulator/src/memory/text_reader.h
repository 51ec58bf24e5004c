#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memory/sign_memory.h"

namespace signemu {

// Plain text bytes that read as UTF-8 of two or more bytes: a sender that
// meant an accent or a symbol, which a sign shows as two or more of its own characters.
struct Utf8Sighting {
    std::string first;     // the first such sequence's bytes
    std::size_t count = 0; // how many sequences, the first included
};

struct ParsedText {
    std::vector<Page> pages;        // always at least one
    std::vector<std::string> notes; // what was not understood or cannot be shown, each said once
    Utf8Sighting utf8;
};

// Reads a text file's data as the sign stores it: characters, ESC
// position/mode sequences that start a message, new-page codes, colour and
// the other in-text codes, each taken with exactly its argument bytes.
ParsedText parseTextData(std::string_view data);

// Reads a string file's data: characters and in-text codes, no ESC sequences
// (the text that calls the string decides how it is shown). The result is one page.
ParsedText parseStringData(std::string_view data);

} // namespace signemu
