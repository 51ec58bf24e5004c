/*
 * Writes a file whole or not at all, by way of a .part file renamed over the target.
 */
#include "replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace signemu {

bool replaceFile(const std::string& path, std::string_view bytes, std::string& error)
{
    const std::string temporary = path + ".part";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // The stream state after close covers both write and close failures; on either, or if rename
    // fails, the .part file is removed.
    if (!file || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace signemu
