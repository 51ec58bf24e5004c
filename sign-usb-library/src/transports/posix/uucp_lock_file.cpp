#include "transports/posix/uucp_lock_file.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace betabrite {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Blanks, digits, then the end or a blank; no sign, and no wrapping of a number past pid_t.
std::optional<pid_t> asciiNumber(std::string_view text)
{
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos || text[start] < '0' || text[start] > '9')
        return std::nullopt;
    const char* end = text.data() + text.size();
    pid_t value = 0;
    const auto [stop, error] = std::from_chars(text.data() + start, end, value);
    if (error != std::errc{} || (stop != end && !isBlank(*stop)))
        return std::nullopt;
    return value;
}

} // namespace

pid_t uucpLockOwner(std::string_view contents)
{
    if (const auto number = asciiNumber(contents))
        return *number > 0 ? *number : 0;
    // A binary pid's high byte is zero, so it never reads as digits above.
    if (contents.size() == sizeof(int)) {
        int binary = 0;
        std::memcpy(&binary, contents.data(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

std::string uucpLockHolder(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    const std::string device = resolved ? resolved : path;
    std::free(resolved);
    const std::string name = device.substr(device.find_last_of('/') + 1);
    for (const char* folder : {"/var/lock", "/run/lock"}) {
        const std::string lockPath = std::string(folder) + "/LCK.." + name;
        const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        char text[128];
        const ssize_t n = read(fd, text, sizeof text);
        close(fd);
        // A lock file longer than any program writes is not one.
        if (n <= 0 || n == static_cast<ssize_t>(sizeof text))
            continue;
        const pid_t owner = uucpLockOwner(std::string_view(text, static_cast<std::size_t>(n)));
        if (owner > 0 && (kill(owner, 0) == 0 || errno == EPERM))
            return "process " + std::to_string(owner) + " holds it (lock file " + lockPath + ")";
    }
    return "";
}

} // namespace betabrite
