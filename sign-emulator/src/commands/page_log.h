#pragma once

#include <string>
#include <vector>

#include "memory/sign_memory.h"
#include "memory/text_reader.h"

namespace signemu {

// How a page's characters read in the log. Both add to the end of a line
// being built, so a long page costs one pass and no temporary strings.

// "colour #FF0000", "colours #FF0000, rainbow 1" (in order of first use), or "no characters".
void appendColourList(std::string& line, const std::vector<TextChar>& chars);

// The characters with each insert shown as {string 1}, {time}, {date 0},
// {picture D}: each character as the sign shows it (UTF-8, through the
// model's character table), an insert's argument and a backslash escaped as
// escapeBytes does, so no raw control byte reaches a terminal.
void appendEscapedMarkup(std::string& line, const std::vector<TextChar>& chars, SignModel model);

// What a write's UTF-8-looking bytes probably meant and what a sign shows
// instead, e.g. `bytes C3 A9 look like UTF-8 "é"; a sign shows them as its
// characters 0xC3 and 0xA9 ("?°")`; empty when the write held none.
std::string utf8Note(const Utf8Sighting& seen, SignModel model);

} // namespace signemu
