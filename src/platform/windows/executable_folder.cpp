#include "platform/executable_folder.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace platform {

std::filesystem::path executableFolder()
{
    // Wide characters, so a folder whose name the ANSI code page cannot
    // spell is still found.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Truncated: try again with room for a long path.
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

} // namespace platform
