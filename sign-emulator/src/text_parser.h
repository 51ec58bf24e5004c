#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sign_memory.h"

namespace signemu {

struct ParsedText {
    std::vector<Page> pages;        // always at least one
    std::vector<std::string> notes; // what was not understood or not shown
};

// Reads a text file's data as the sign stores it: printable characters,
// ESC position/mode sequences that start a page, colour codes, and other
// control codes, which are noted and skipped.
ParsedText parseTextData(std::string_view data);

} // namespace signemu
