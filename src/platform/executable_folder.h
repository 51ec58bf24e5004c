#pragma once

#include <filesystem>

namespace platform {

// The folder that holds the running executable; empty when it cannot be told.
std::filesystem::path executableFolder();

// Makes that folder the current directory. Returns false when it cannot be
// found or entered; the run goes on anyway.
bool changeToExecutableFolder();

} // namespace platform
