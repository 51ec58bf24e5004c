#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace test_support {

// Waits until the text of `file` satisfies `done`, or `timeout` passes; true
// when it did. It wakes on the file system's own report of a change in the
// file's folder (inotify), not on a clock. A file not written yet reads as
// empty.
bool waitForContent(const std::filesystem::path& file, const std::function<bool(const std::string&)>& done,
    std::chrono::milliseconds timeout);

// Waits, the same way, until `file` exists.
bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds timeout);

// How many lines of `text` are exactly `line`.
std::size_t countOfLine(const std::string& text, const std::string& line);

} // namespace test_support
