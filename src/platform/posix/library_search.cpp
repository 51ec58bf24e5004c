#include "platform/library_search.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/executable_folder.h"

namespace platform {

namespace {

std::string normalFolder(const std::filesystem::path& folder)
{
    std::string text = folder.lexically_normal().string();
    if (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Adds a folder unless it is already listed.
void addFolder(std::vector<std::string>& folders, const std::filesystem::path& folder)
{
    const std::string name = normalFolder(folder);
    if (std::find(folders.begin(), folders.end(), name) == folders.end()) {
        folders.push_back(name);
    }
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

} // namespace

std::vector<std::string> librarySearchFolders()
{
    std::vector<std::string> folders;
    // What the loader itself searches for a bare name asked for by the
    // executable, as glibc reports it (run path with $ORIGIN expanded; folders
    // that do not exist left out).
    if (void* self = dlopen(nullptr, RTLD_NOW)) {
        Dl_serinfo size{};
        if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
            // Dl_serinfo ends in a flexible array: a buffer of the reported
            // size, suitably aligned.
            const std::size_t count = (size.dls_size + sizeof(Dl_serinfo) - 1) / sizeof(Dl_serinfo);
            const std::unique_ptr<Dl_serinfo[]> buffer(new Dl_serinfo[count]);
            Dl_serinfo* info = buffer.get();
            if (dlinfo(self, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
                for (unsigned int i = 0; i < info->dls_cnt; ++i) {
                    addFolder(folders, info->dls_serpath[i].dls_name);
                }
            }
        }
        dlclose(self);
    }
    const std::filesystem::path folder = executableFolder();
    if (!folder.empty()) {
        addFolder(folders, folder);
        addFolder(folders, folder / installedLibraryFolder);
    }
    return folders;
}

std::string libraryLoadProblem(const std::string& fileName)
{
    for (const std::string& folder : librarySearchFolders()) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) {
            continue;
        }
        // Opening a FIFO or a terminal would wait for ever; loadLibrary
        // refused it for that reason.
        const auto type = std::filesystem::status(candidate, error).type();
        if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory) {
            return printable(candidate.string()) + " is not a regular file (a FIFO or a device?); not loading it";
        }
        dlerror();
        if (void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            dlclose(library);
            continue;
        }
        const char* message = dlerror();
        return message != nullptr ? message : candidate.string() + ": cannot be loaded";
    }
    return {};
}

std::string libraryFilePath(LibraryHandle library)
{
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    return map->l_name;
}

std::string librarySearchAdvice()
{
    return "nor in the loader cache; install it there or name its folder in LD_LIBRARY_PATH";
}

} // namespace platform
