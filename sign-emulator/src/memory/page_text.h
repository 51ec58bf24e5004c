#pragma once

#include <string>

#include "memory/sign_memory.h"

namespace signemu {

// The page's characters as plain text (inserts left out).
std::string pageText(const Page& page);
// The page's text with each insert shown as {string 1}, {time}, {date 0}, {picture D}.
std::string pageMarkup(const Page& page);

} // namespace signemu
