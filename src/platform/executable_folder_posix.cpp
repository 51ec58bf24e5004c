/*
 * Finds the running executable's folder through the /proc/self/exe link and makes it the current
 * directory, the second function built on the first.
 */
#include "platform/executable_folder.h"

#include <system_error>

namespace platform {

std::filesystem::path executableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // An unreadable link, as without /proc, gives the empty path.
    if (error) {
        return {};
    }
    return executable.parent_path();
}

bool changeToExecutableFolder()
{
    const std::filesystem::path folder = executableFolder();
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::current_path(folder, error);
    return !error;
}

} // namespace platform
