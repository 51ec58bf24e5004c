#pragma once

#include <string>

namespace platform {

using LibraryHandle = void*;
using EntryPoint = void (*)();

// Loads a shared library by bare file name, so the system's ordinary search
// applies (LD_LIBRARY_PATH, this executable's run path, the cache, the
// default folders); failing that, from the executable's own folder or the
// lib folder beside it. Returns nullptr when it cannot be loaded, and also
// when one of the places searched holds something under that name that is
// not a regular file (a FIFO would hang the loader).
LibraryHandle loadLibrary(const std::string& fileName);

// Resolves an exported function by its exact name; nullptr when absent.
EntryPoint findEntryPoint(LibraryHandle library, const std::string& name);

} // namespace platform
