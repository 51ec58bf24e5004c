#pragma once

#include <string>
#include <string_view>

namespace signemu {

// Writes the bytes to a new owner-only file beside `path`, made exclusively
// under a fresh name, and renames it into place: a reader never sees half a
// file, and nothing planted beside the target (a symlink into someone else's
// files, a file of another user) is followed or written. On failure sets
// `error` and leaves no stray file.
bool replaceFile(const std::string& path, std::string_view bytes, std::string& error);

} // namespace signemu
