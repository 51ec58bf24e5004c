#pragma once

#include <string>

#include "memory/sign_memory.h"
#include "memory/sign_model.h"

namespace signemu {

// The page's characters as plain text (inserts left out), as stored bytes.
std::string pageText(const Page& page);
// The page's text with each insert shown as {string 1}, {time}, {date 0}, {picture D}, as stored bytes.
std::string pageMarkup(const Page& page);

// The same two as the sign shows the characters: UTF-8 through the model's character table.
std::string pageShownText(const std::vector<TextChar>& chars, SignModel model);
std::string pageShownMarkup(const std::vector<TextChar>& chars, SignModel model);

} // namespace signemu
