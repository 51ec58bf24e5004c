#include "platform/dynamic_library.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/executable_folder.h"

namespace platform {

namespace {

LibraryHandle open(const std::string& path)
{
    // Everything resolved now, so a broken library fails here and not in the
    // middle of a frame; its symbols stay out of the global namespace.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The path with anything but printable ASCII shown as \xHH, for a message
// on the terminal.
std::string printable(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out.push_back(character);
        } else {
            out += "\\x";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0F]);
        }
    }
    return out;
}

// The folders the loader tries for a bare name before its cache, in its
// order: LD_LIBRARY_PATH, then this executable's run path.
std::vector<std::filesystem::path> searchFolders()
{
    std::vector<std::filesystem::path> folders;
    if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view rest(list);
        while (true) {
            const std::size_t end = rest.find_first_of(":;");
            const std::string_view entry = rest.substr(0, end);
            folders.emplace_back(entry.empty() ? std::string(".") : std::string(entry));
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
    }
    const std::filesystem::path folder = executableFolder();
    if (!folder.empty()) {
        folders.push_back(folder);
        folders.push_back(folder / ".." / "lib");
    }
    return folders;
}

// The loader opens and reads whatever it finds under the name: a FIFO there
// would hold it for ever, a terminal device would wait for typing, and it
// moves on to the next place when a file there is no library. So before
// loading, look everywhere it may look: anything under that name that is
// neither a regular file nor a folder is refused here.
bool candidatesAreSafe(const std::string& fileName)
{
    for (const auto& folder : searchFolders()) {
        const std::filesystem::path candidate = folder / fileName;
        struct stat info {};
        if (stat(candidate.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
            continue;
        }
        std::fprintf(stderr, "marqueon: %s is not a regular file (a FIFO or a device?); not loading it\n",
            printable(candidate.string()).c_str());
        return false;
    }
    return true;
}

} // namespace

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
