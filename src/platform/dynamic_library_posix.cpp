#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include "platform/executable_folder.h"

namespace platform {

namespace {

LibraryHandle open(const std::string& path)
{
    // Everything resolved now, so a broken library fails here and not in the
    // middle of a frame; its symbols stay out of the global namespace.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

std::string sharedLibraryFileName(std::string_view baseName) { return "lib" + std::string(baseName) + ".so"; }

LibraryHandle loadLibrary(const std::string& fileName)
{
    if (LibraryHandle library = open(fileName)) {
        return library;
    }
    // The executable's run path names its own folder and ../lib, but the
    // loader applies a run path only to calls made from the executable
    // itself; a dlopen wrapped by another library (a sanitizer runtime, a
    // preloaded tracer) loses it. Look in those two places explicitly then.
    const std::filesystem::path folder = executableFolder();
    if (folder.empty()) {
        return nullptr;
    }
    for (const auto& candidate : {folder / fileName, folder / ".." / "lib" / fileName}) {
        if (LibraryHandle library = open(candidate.string())) {
            return library;
        }
    }
    return nullptr;
}

EntryPoint findEntryPoint(LibraryHandle library, const std::string& name)
{
    void* symbol = dlsym(library, name.c_str());
    // POSIX guarantees that an object pointer from dlsym converts to a
    // function pointer.
    return reinterpret_cast<EntryPoint>(symbol);
}

} // namespace platform
