/*
 * Enters the running executable's folder, found through the /proc/self/exe link; false when
 * reading the link or changing folder fails.
 */
#include "platform/executable_folder.h"

#include <filesystem>
#include <system_error>

namespace platform {

bool changeToExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path()) {
        return false;
    }
    std::filesystem::current_path(executable.parent_path(), error);
    return !error;
}

} // namespace platform
