#include "transports/serial_line_link.h"

#include "common/reason.h"
#include "transports/posix/device_lock.h"
#include "transports/posix/fd_io.h"
#include "transports/posix/held_line.h"
#include "transports/posix/line_termios.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iterator>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace betabrite {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

// The groups users join to reach serial ports: dialout (Debian, Ubuntu, Fedora, openSUSE), uucp
// (Arch), plugdev (Debian's removable devices). Not tty: its devices are the users' terminals,
// which the group may only write to, and whose members may write to anyone's terminal.
constexpr std::string_view joinableGroups[] = {"dialout", "uucp", "plugdev"};

// What to do when the device may not be opened: join its group only when that is a group users
// join and its mode lets the group open it; else only an administrator can give access.
std::string permissionAdvice(const std::string& rawPath, const std::string& path)
{
    const std::string denied = "cannot open the serial line " + path + ": permission denied; ";
    const std::string administrator
        = "ask an administrator for access (e.g. a udev rule giving it GROUP=\"dialout\", MODE=\"0660\")";
    struct stat info {};
    if (stat(rawPath.c_str(), &info) != 0)
        return denied + administrator;
    const struct group* entry = getgrgid(info.st_gid);
    const std::string group = entry ? entry->gr_name : std::to_string(info.st_gid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    const bool joinable
        = std::find(std::begin(joinableGroups), std::end(joinableGroups), group) != std::end(joinableGroups);
    const bool groupMayOpen = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (joinable && groupMayOpen)
        return denied + "it belongs to group " + group + ": add yourself to it (sudo adduser $USER " + group
            + ") and log in again";
    if (joinable)
        return denied + "its group " + group + " may not open it (mode " + mode + "): " + administrator;
    return denied + "it belongs to group " + group + " (mode " + mode + "), not a group users join: " + administrator;
}

bool isDevice(const struct stat& info, unsigned majorNumber, unsigned minorNumber)
{
    return S_ISCHR(info.st_mode) && major(info.st_rdev) == majorNumber && minor(info.st_rdev) == minorNumber;
}

// /dev/tty (5, 0) stands for the program's controlling terminal; /dev/ptmx (5, 2) makes a new
// pseudo-terminal at each open, which nothing holds. By number, as a link may name either.
bool isControllingTerminal(const struct stat& info) { return isDevice(info, 5, 0); }
bool isMultiplexer(const struct stat& info) { return isDevice(info, 5, 2); }

std::string openFailure(const std::string& rawPath, const std::string& path, int error)
{
    if (error == EACCES || error == EPERM)
        return permissionAdvice(rawPath, path);
    struct stat info {};
    if (error == ENXIO && stat(rawPath.c_str(), &info) == 0 && isControllingTerminal(info))
        return path
            + " is the controlling terminal, and this program has none (run from cron, a service or "
              "without a terminal); name the serial device itself (/dev/ttyUSB0)";
    if (error == ENOENT || error == ENXIO || error == ENODEV)
        return "no serial device at " + path + " (is it plugged in? ls /dev/serial/by-id/ lists adapters)";
    if (error == EBUSY)
        return "the serial line " + path + " is in use by another program";
    return "cannot open the serial line " + path + ": " + errnoText(error);
}

bool isPseudoTerminal(int fd)
{
    struct stat info {};
    // Unix98 pseudo-terminal slaves have majors 136 to 143.
    return fstat(fd, &info) == 0 && major(info.st_rdev) >= 136 && major(info.st_rdev) <= 143;
}

class SerialLineLink final : public Link {
public:
    SerialLineLink(HeldLine held, std::string rawPath, std::string path, dev_t device, const Settings& settings)
        : held_(std::move(held)), fd_(held_.fd()), rawPath_(std::move(rawPath)), path_(std::move(path)),
          device_(device), timeoutMs_(settings.timeoutMs), line_(settings.lineSettings)
    {
    }
    // Nothing is flushed on close: a write that did not go out whole flushed its rest already (so
    // closing cannot wait on it), and on a pseudo-terminal a flush would throw away what the far
    // end has not read yet. The held line puts its settings back and leaves exclusive mode.

    std::size_t write(const unsigned char* bytes, std::size_t length) override;
    bool answersReads() const override { return true; }
    Heard readSome(std::string& into, Clock::time_point deadline) override;
    void discardInput() override
    {
        tcflush(fd_, TCIFLUSH);
        dropWaitingInput(fd_);
    }

private:
    bool drained(Clock::time_point deadline, std::size_t length);
    // Why the line failed: gone (unplugged) when the device node left, else hung up.
    std::string lost(const std::string& how) const;

    HeldLine held_;
    int fd_;
    std::string rawPath_;
    std::string path_; // as shown in reason lines
    dev_t device_;
    unsigned timeoutMs_;
    LineSettings line_;
};

std::string SerialLineLink::lost(const std::string& how) const
{
    // A pseudo-terminal's node goes with its far end, so for one only the user's own path tells.
    struct stat info {};
    const bool gone = isPseudoTerminal(fd_) ? lstat(rawPath_.c_str(), &info) != 0
                                            : stat(rawPath_.c_str(), &info) != 0 || info.st_rdev != device_;
    if (gone)
        return "the serial device " + path_ + " is gone (unplugged?) " + how;
    return "the serial line " + path_ + " hung up " + how;
}

std::size_t SerialLineLink::write(const unsigned char* bytes, std::size_t length)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    const WriteOutcome outcome = writeBefore(fd_, false, bytes, length, deadline);
    const std::string sent = inParentheses(bytesSent(outcome.sent, length));
    switch (outcome.kind) {
    case WriteOutcome::Kind::done:
        return drained(deadline, length) ? length : 0;
    case WriteOutcome::Kind::timedOut:
        tellReason(
            "the serial line " + path_ + " did not take the data within " + std::to_string(timeoutMs_) + " ms " + sent);
        break;
    case WriteOutcome::Kind::hungUp:
        tellReason(lost(sent));
        break;
    case WriteOutcome::Kind::failed:
        if (outcome.error == EIO || outcome.error == ENXIO || outcome.error == ENODEV)
            tellReason(lost(sent));
        else
            tellReason("cannot write to the serial line " + path_ + " " + sent + ": " + errnoText(outcome.error));
        break;
    }
    tcflush(fd_, TCOFLUSH);
    return 0;
}

// Waits, within the write's deadline, until the bytes have left the port, not just our hands.
bool SerialLineLink::drained(Clock::time_point deadline, std::size_t length)
{
    const auto perByte = std::chrono::microseconds(1000000LL * line_.bitsPerCharacter() / line_.baud);
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            tellReason(lost("while sending (" + bytesSent(length, length) + " to the port, not confirmed out)"));
            return false;
        }
        if (queued <= 0)
            break;
        if (Clock::now() >= deadline) {
            tellReason("the serial line " + path_ + " did not finish sending within " + std::to_string(timeoutMs_)
                + " ms (" + std::to_string(queued) + " of " + std::to_string(length) + " bytes still queued, dropped)");
            tcflush(fd_, TCOFLUSH);
            return false;
        }
        const auto wait = std::min<Clock::duration>(perByte * queued, deadline - Clock::now());
        std::this_thread::sleep_for(std::max<Clock::duration>(wait, std::chrono::milliseconds(1)));
    }
    // The port's own buffer is empty; what is left is at most its hardware FIFO.
    tcdrain(fd_);
    return true;
}

Link::Heard SerialLineLink::readSome(std::string& into, Clock::time_point deadline)
{
    const ReadOutcome outcome = readBefore(fd_, into, deadline);
    switch (outcome.kind) {
    case ReadOutcome::Kind::data:
        return Heard::data;
    case ReadOutcome::Kind::nothing:
        return Heard::nothing;
    case ReadOutcome::Kind::closed:
        tellReason(lost("while waiting for its answer"));
        return Heard::failed;
    case ReadOutcome::Kind::failed:
        if (outcome.error == EIO || outcome.error == ENXIO || outcome.error == ENODEV)
            tellReason(lost("while waiting for its answer"));
        else
            tellReason("cannot read from the serial line " + path_ + ": " + errnoText(outcome.error));
        return Heard::failed;
    }
    return Heard::failed;
}

// Raw mode with the chosen settings, modem lines low; false (told) when the port refuses.
bool setUpLine(HeldLine& held, const std::string& path, const LineSettings& line)
{
    const int fd = held.fd();
    termios current{};
    if (tcgetattr(fd, &current) != 0) {
        tellReason(path + " is not a serial line (" + errnoText(errno) + ")");
        return false;
    }
    const termios wanted = termiosFor(current, line);
    termios taken{};
    // The C library refuses a format the driver did not keep; a pseudo-terminal (an emulated
    // sign, a serial proxy) keeps only the speed, as it carries bytes and no bits.
    if ((!held.setTerminal(wanted) && !(errno == EINVAL && isPseudoTerminal(fd))) || tcgetattr(fd, &taken) != 0) {
        tellReason("cannot set the serial line " + path + " to " + line.text() + ": " + errnoText(errno)
            + (errno == EINVAL ? " (the port or adapter cannot do that format)" : ""));
        return false;
    }
    if (cfgetospeed(&taken) != speedCode(line.baud)) {
        tellReason("the serial line " + path + " does not take " + std::to_string(line.baud) + " baud");
        return false;
    }
    // Some adapters reset the sign on DTR; a port without modem lines has nothing to lower.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        tellReason("cannot lower DTR and RTS on the serial line " + path + ": " + errnoText(errno));
        return false;
    }
    tcflush(fd, TCIOFLUSH);
    return true;
}

// A terminal device that is a line: not a file, not the pseudo-terminal multiplexer; false (told).
bool isSerialLine(int fd, struct stat& info, const std::string& path)
{
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || !isatty(fd)) {
        tellReason(path + " is not a serial line (not a terminal device)");
        return false;
    }
    if (isMultiplexer(info)) {
        tellReason(path
            + " is the pseudo-terminal multiplexer (/dev/ptmx), not a serial line: each open makes a "
              "new pseudo-terminal that nothing holds; name the pseudo-terminal itself (/dev/pts/N, or "
              "the link the emulated sign made)");
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Link> openSerialLine(const Settings& settings)
{
    const std::string& rawPath = settings.line->path;
    const std::string& path = settings.line->text;
    // Non-blocking: the open must not wait for a carrier, and every wait after it is a poll.
    const int fd = open(rawPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        tellReason(openFailure(rawPath, path, errno));
        return nullptr;
    }
    // From here every way out, a failed one too, leaves the line as it was.
    HeldLine held(fd);
    struct stat info {};
    if (!isSerialLine(fd, info, path))
        return nullptr;
    if (auto holder = lockDevice(fd, rawPath); !holder.empty()) {
        tellReason("the serial line " + path + " is in use: " + holder);
        return nullptr;
    }
    // Further opens by others fail with EBUSY (root is not stopped by this; the flock tells it).
    if (!held.makeExclusive()) {
        tellReason("the serial line " + path + " is in use: cannot make it exclusive: " + errnoText(errno));
        return nullptr;
    }
    if (!setUpLine(held, path, settings.lineSettings))
        return nullptr;
    return std::make_unique<SerialLineLink>(std::move(held), rawPath, path, info.st_rdev, settings);
}

bool giveBackSerialLineAtOnce() noexcept { return giveBackHeldLineAtOnce(); }

} // namespace betabrite
