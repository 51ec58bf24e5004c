/*
 * Looks for an emulated sign at its default socket, so that a failed search for a USB sign can
 * point the user there. defaultEmulatorSocket picks the path, emulatorListensAt checks that the
 * socket is this user's and that something accepts connections on it, and emulatorNearbyHint joins
 * the two into a reason suffix that stays empty unless both succeed.
 */
#include "transports/usb/emulator_nearby.h"

#include "common/reason.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace betabrite {

std::optional<std::string> defaultEmulatorSocket()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR counts as unset. With /run/user/1000 the path is
    // /run/user/1000/sign-emulator.sock; without the variable, uid 1000 gives
    // /tmp/sign-emulator-1000/sign-emulator.sock.
    if (runtime != nullptr && runtime[0] != '\0') {
        if (runtime[0] != '/')
            return std::nullopt;
        return std::string(runtime) + "/sign-emulator.sock";
    }
    return "/tmp/sign-emulator-" + std::to_string(getuid()) + "/sign-emulator.sock";
}

bool emulatorListensAt(const std::string& path)
{
    // Only a socket of our own: what another user listens on is not offered.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != geteuid())
        return false;
    sockaddr_un address{};
    // sun_path must also hold the terminating NUL, which the memcpy below copies with the path.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return false;
    // Never waits: a listener with a full queue answers EAGAIN, and is there.
    const int result = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const bool listening = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    close(probe);
    return listening;
}

std::string emulatorNearbyHint()
{
    const std::optional<std::string> path = defaultEmulatorSocket();
    if (!path || !emulatorListensAt(*path))
        return {};
    const std::string shown = escapeBytes(*path);
    // The text begins with a semicolon so it can be appended to the no-sign reason.
    return "; an emulated sign is listening at " + shown + ": to send there, set BETABRITE_SIGN_SOCKET=" + shown;
}

} // namespace betabrite
