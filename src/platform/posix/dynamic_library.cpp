#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/executable_folder.h"
#include "platform/library_search.h"

namespace platform {

namespace {

LibraryHandle open(const std::string& path)
{
    // Everything resolved now, so a broken library fails here and not in the
    // middle of a frame; its symbols stay out of the global namespace.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The loader opens and reads whatever it finds under the name: a FIFO there
// would hold it for ever, a terminal device would wait for typing, and it
// moves on to the next place when a file there is no library. So before
// loading, look everywhere it may look: anything under that name that is
// neither a regular file nor a folder is refused here.
bool candidatesAreSafe(const std::string& fileName)
{
    for (const std::string& folder : librarySearchFolders()) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        struct stat info {};
        if (stat(candidate.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

std::string sharedLibraryFileName(std::string_view baseName) { return "lib" + std::string(baseName) + ".so"; }

std::string versionedLibraryFileName(std::string_view baseName, int majorVersion)
{
    return sharedLibraryFileName(baseName) + "." + std::to_string(majorVersion);
}

LibraryHandle loadLibrary(const std::string& fileName)
{
    if (!candidatesAreSafe(fileName)) {
        return nullptr;
    }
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
    for (const auto& candidate : {folder / fileName, folder / installedLibraryFolder / fileName}) {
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
