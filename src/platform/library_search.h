#pragma once

#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace platform {

// The folders loadLibrary looks in for a bare file name, in order, each once:
// LD_LIBRARY_PATH, the executable's run path, the system's default folders,
// then the executable's own folder and the lib folder beside it. The loader
// cache, searched too, is no folder and is not listed.
std::vector<std::string> librarySearchFolders();

// Why a file of that name that lies in one of the folders did not load (the
// loader's own message, naming the file), or empty when no folder holds it.
std::string libraryLoadProblem(const std::string& fileName);

// The file a loaded library came from; empty when it cannot be told.
std::string libraryFilePath(LibraryHandle library);

// What ends the "not found" advice after the list of folders: where else the
// system looked, and how to make it find the library.
std::string librarySearchAdvice();

} // namespace platform
