#include "platform/dynamic_library.h"

#include <windows.h>

namespace platform {

std::string sharedLibraryFileName(std::string_view baseName) { return std::string(baseName) + ".dll"; }

std::string versionedLibraryFileName(std::string_view, int) { return {}; }

LibraryHandle loadLibrary(const std::string& fileName)
{
    // No box of the system's own when the file is missing or broken: the
    // caller reports that itself.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA(fileName.c_str());
    SetErrorMode(previousMode);
    return reinterpret_cast<LibraryHandle>(library);
}

EntryPoint findEntryPoint(LibraryHandle library, const std::string& name)
{
    FARPROC procedure = GetProcAddress(static_cast<HMODULE>(library), name.c_str());
    // A function pointer of one type converts to another and back unchanged;
    // the caller converts it to the entry point's real type before calling.
    return reinterpret_cast<EntryPoint>(reinterpret_cast<void (*)()>(procedure));
}

} // namespace platform
