#pragma once

#include <string>
#include <vector>

#include "memory/sign_memory.h"

namespace signemu {

// How a page's characters read in the log. Both add to the end of a line
// being built, so a long page costs one pass and no temporary strings.

// "colour #FF0000", "colours #FF0000, rainbow 1" (in order of first use), or "no characters".
void appendColourList(std::string& line, const std::vector<TextChar>& chars);

// The characters with each insert shown as {string 1}, {time}, {date 0},
// {picture D}, escaped for a terminal: escapeBytes(pageMarkup(page)).
void appendEscapedMarkup(std::string& line, const std::vector<TextChar>& chars);

} // namespace signemu
