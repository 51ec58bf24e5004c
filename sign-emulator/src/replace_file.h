#pragma once

#include <string>
#include <string_view>

namespace signemu {

// Writes the bytes beside `path` and renames them into place, so a reader
// never sees half a file. On failure sets `error` and leaves no stray file.
bool replaceFile(const std::string& path, std::string_view bytes, std::string& error);

} // namespace signemu
