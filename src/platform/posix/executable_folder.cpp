/*
 * Reads the /proc/self/exe link for the executable's folder; empty when the link cannot be read.
 */
#include "platform/executable_folder.h"

#include <system_error>

namespace platform {

std::filesystem::path executableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return executable.parent_path();
}

} // namespace platform
