/*
 * Makes a pseudo-terminal pair, sets the client's end raw at the line's speed and stop bits, and
 * publishes that end's device path through a symbolic link. clientSettings reads back what the
 * client has since set on that end. The destructor removes the link only while it still names this
 * device, then closes both ends. Until open has got as far as opening the client's end,
 * clientSettings returns its defaults and fd returns -1.
 */
#include "faces/serial_face.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace signemu {
namespace {

// errno is read when this runs, so it must be called straight after the failing call, before
// anything else can change errno.
std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string linkTarget(const std::string& path)
{
    char target[PATH_MAX];
    // readlink writes no terminator, so the returned length bounds the string; a missing path or a
    // non-link gives an empty string.
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

} // namespace

SerialFace::~SerialFace()
{
    // Another run may have replaced the link since open, so a link that now names some other
    // device is left in place.
    if (!linkPath_.empty() && linkTarget(linkPath_) == devicePath_)
        ::unlink(linkPath_.c_str());
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

SerialFace::ClientSettings SerialFace::clientSettings() const
{
    termios settings{};
    if (slave_ < 0 || ::tcgetattr(slave_, &settings) != 0)
        return {};
    // A speed outside the line's table reads as baud 0, which callers take as unreadable.
    return {baudOfSpeed(::cfgetospeed(&settings)), (settings.c_cflag & CSTOPB) != 0 ? 2u : 1u};
}

bool SerialFace::open(const std::string& linkPath, const SerialLine& line, std::string& error)
{
    // Non-blocking: a client that never reads its answers must not stop the emulator.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = failure("cannot make a pseudo-terminal");
        return false;
    }
    char name[PATH_MAX];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = failure("cannot name the pseudo-terminal");
        return false;
    }
    devicePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = failure("cannot open " + devicePath_);
        return false;
    }
    // Raw bytes both ways until a client sets its own line settings.
    termios settings{};
    // If the settings cannot be read, the terminal keeps its defaults and open goes on; this is
    // not an error.
    if (::tcgetattr(slave_, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::cfsetispeed(&settings, static_cast<speed_t>(speedOfBaud(line.baud)));
        ::cfsetospeed(&settings, static_cast<speed_t>(speedOfBaud(line.baud)));
        if (line.stopBits == 2)
            settings.c_cflag |= CSTOPB;
        ::tcsetattr(slave_, TCSANOW, &settings);
    }
    struct stat info {};
    if (::lstat(linkPath.c_str(), &info) == 0) {
        // rfind with position 0 is a prefix test, so only a link whose target begins with
        // /dev/pts/ is taken as stale; a file or any other link is refused.
        if (!S_ISLNK(info.st_mode) || linkTarget(linkPath).rfind("/dev/pts/", 0) != 0) {
            error = linkPath + " exists and is not a link left by an earlier run; not replaced";
            return false;
        }
        ::unlink(linkPath.c_str());
    }
    if (::symlink(name, linkPath.c_str()) != 0) {
        error = failure("cannot link " + linkPath + " to " + devicePath_);
        return false;
    }
    // Set only once symlink succeeds, so the destructor never unlinks a path this object did not
    // create; the descriptors opened before a failure are still closed there.
    linkPath_ = linkPath;
    return true;
}

} // namespace signemu
