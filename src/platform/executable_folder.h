#pragma once

#include <filesystem>

namespace platform {

// The folder that holds the running executable; empty when it cannot be told.
std::filesystem::path executableFolder();

// Where the libraries are installed, seen from the executable's folder: the
// build sets it (../lib, or a multiarch folder such as ../lib/x86_64-linux-gnu).
#ifndef MARQUEON_INSTALLED_LIBRARY_FOLDER
#define MARQUEON_INSTALLED_LIBRARY_FOLDER "../lib"
#endif
inline constexpr const char* installedLibraryFolder = MARQUEON_INSTALLED_LIBRARY_FOLDER;

// Makes that folder the current directory. Returns false when it cannot be
// found or entered; the run goes on anyway.
bool changeToExecutableFolder();

} // namespace platform
