#include "platform/executable_folder.h"

#include <system_error>

namespace platform {

// The same on every system: only finding the folder differs.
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
