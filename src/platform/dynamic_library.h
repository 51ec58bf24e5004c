#pragma once

#include <string>
#include <string_view>

// How a sign library's entry points are called. Windows libraries export
// them with the standard calling convention (the callee removes the
// arguments); it differs from the default only on 32-bit x86, and is
// ignored elsewhere.
#if defined(_WIN32)
#define MARQUEON_LIBRARY_CALL __stdcall
#else
#define MARQUEON_LIBRARY_CALL
#endif

namespace platform {

using LibraryHandle = void*;
using EntryPoint = void (*)();

// The file a library of that base name has on this system:
// "libbetabriteusb.so" on Linux, "betabriteusb.dll" on Windows.
std::string sharedLibraryFileName(std::string_view baseName);

// The file name that also carries the library's major version, where the
// system names libraries so ("libbetabriteusb.so.1"); empty where it does not
// (Windows).
std::string versionedLibraryFileName(std::string_view baseName, int majorVersion);

// Loads a shared library by bare file name, so the system's ordinary search
// applies (on Linux LD_LIBRARY_PATH, this executable's run path, the cache,
// the default folders, then the executable's own folder or the lib folder
// beside it; on Windows the executable's folder first, then the system's
// DLL search). Returns nullptr when it cannot be loaded, and also when one
// of the places searched holds something under that name that is not a
// regular file (a FIFO would hang the loader).
LibraryHandle loadLibrary(const std::string& fileName);

// Resolves an exported function by its exact name; nullptr when absent.
EntryPoint findEntryPoint(LibraryHandle library, const std::string& name);

} // namespace platform
