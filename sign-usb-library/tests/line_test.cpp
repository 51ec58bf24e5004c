// Signs on a serial line or behind a serial server, through the real library: the line is a
// pseudo-terminal or a loopback TCP server held by the test, so every fault can be made on cue.
#include "line_peers.h"
#include "sign_frames.h"
#include "sign_library.h"
#include "sign_settings.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The text frame's file as the sign would give it back: write code, label, everything after.
std::string storedText(const Bytes& frame)
{
    const std::string text = asText(frame);
    return text.substr(10, text.size() - 11);
}

class LineTest : public testing::Test {
protected:
    void SetUp() override
    {
        unsetSignSettings();
        setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
        setenv("BETABRITE_SIGN_GAP_MS", "0", 1);
        setenv("BETABRITE_SIGN_SETTLE_MS", "0", 1);
        char pattern[] = "/tmp/betabrite-line-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        library_.close();
        unsetSignSettings();
        fs::remove_all(folder_);
    }
    std::string ttyPath() const { return (folder_ / "ttySign").string(); }

    SignLibrary library_;
    fs::path folder_;
};

struct BadSetting {
    std::string name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::string reason;
    friend void PrintTo(const BadSetting& c, std::ostream* out) { *out << c.name; }
};

class BadSettings : public LineTest, public testing::WithParamInterface<BadSetting> {};

// A setting that cannot be used opens nothing and says so in one line.
TEST_P(BadSettings, OpenGivesZeroAndOneLine)
{
    for (auto [name, value] : GetParam().settings)
        setenv(name, value, 1);
    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(output.text(), "betabriteusb: " + GetParam().reason + "\n");
}

const std::string settingsRule = "BETABRITE_SIGN_LINE_SETTINGS must be BAUD,FORMAT such as 9600,7E1 (baud 1200, 2400, "
                                 "4800, 9600, 19200 or 38400; format data bits 7 or 8, parity N, E or O, stop bits 1 "
                                 "or 2), not '";

const std::string keepRule = "BETABRITE_SIGN_KEEP_CONFIGURATION works only on a serial line or the network "
                             "(BETABRITE_SIGN_LINE), where the sign answers reads; unset it for USB and the emulated "
                             "sign's socket";

INSTANTIATE_TEST_SUITE_P(Line, BadSettings,
    testing::Values(
        BadSetting{"UnknownScheme", {{"BETABRITE_SIGN_LINE", "telnet://sign:23"}},
            "BETABRITE_SIGN_LINE='telnet://sign:23': unknown scheme 'telnet://' (known: socket://, rfc2217://, or a "
            "/dev path)"},
        BadSetting{"RelativePath", {{"BETABRITE_SIGN_LINE", "ttyUSB0"}},
            "BETABRITE_SIGN_LINE='ttyUSB0': give a device's absolute path (/dev/ttyUSB0), socket://HOST:PORT or "
            "rfc2217://HOST:PORT"},
        BadSetting{"PortMissing", {{"BETABRITE_SIGN_LINE", "socket://sign"}},
            "BETABRITE_SIGN_LINE='socket://sign': the port is missing (HOST:PORT, e.g. 192.168.1.50:10001)"},
        BadSetting{"PortZero", {{"BETABRITE_SIGN_LINE", "socket://sign:0"}},
            "BETABRITE_SIGN_LINE='socket://sign:0': the port must be a number from 1 to 65535, not '0'"},
        BadSetting{"PortTooLarge", {{"BETABRITE_SIGN_LINE", "socket://sign:65536"}},
            "BETABRITE_SIGN_LINE='socket://sign:65536': the port must be a number from 1 to 65535, not '65536'"},
        BadSetting{"PortNotANumber", {{"BETABRITE_SIGN_LINE", "socket://sign:ten"}},
            "BETABRITE_SIGN_LINE='socket://sign:ten': the port must be a number from 1 to 65535, not 'ten'"},
        BadSetting{"HostMissing", {{"BETABRITE_SIGN_LINE", "socket://:10001"}},
            "BETABRITE_SIGN_LINE='socket://:10001': the host is missing (HOST:PORT, e.g. 192.168.1.50:10001)"},
        BadSetting{"BareIpv6", {{"BETABRITE_SIGN_LINE", "socket://::1:10001"}},
            "BETABRITE_SIGN_LINE='socket://::1:10001': an IPv6 address goes in brackets, e.g. [::1]:10001"},
        BadSetting{"BadBaud", {{"BETABRITE_SIGN_LINE", "/dev/ttyUSB0"}, {"BETABRITE_SIGN_LINE_SETTINGS", "9601,7E1"}},
            settingsRule + "9601,7E1'"},
        BadSetting{"FastBaud", {{"BETABRITE_SIGN_LINE_SETTINGS", "115200,8N1"}}, settingsRule + "115200,8N1'"},
        BadSetting{"NoFormat", {{"BETABRITE_SIGN_LINE_SETTINGS", "9600"}}, settingsRule + "9600'"},
        BadSetting{"DataBits", {{"BETABRITE_SIGN_LINE_SETTINGS", "9600,6E1"}}, settingsRule + "9600,6E1'"},
        BadSetting{"Parity", {{"BETABRITE_SIGN_LINE_SETTINGS", "9600,7X1"}}, settingsRule + "9600,7X1'"},
        BadSetting{"StopBits", {{"BETABRITE_SIGN_LINE_SETTINGS", "9600,7E3"}}, settingsRule + "9600,7E3'"},
        BadSetting{"FormatTooLong", {{"BETABRITE_SIGN_LINE_SETTINGS", "9600,7E1,"}}, settingsRule + "9600,7E1,'"},
        BadSetting{"SocketAndLine",
            {{"BETABRITE_SIGN_SOCKET", "/tmp/sign.sock"}, {"BETABRITE_SIGN_LINE", "/dev/ttyUSB0"}},
            "BETABRITE_SIGN_SOCKET and BETABRITE_SIGN_LINE are both set; unset one (the socket is the emulated sign, "
            "the line a sign on a serial line or the network)"},
        BadSetting{"VerifyOnUsb", {{"BETABRITE_SIGN_VERIFY", "1"}},
            "BETABRITE_SIGN_VERIFY works only on a serial line or the network (BETABRITE_SIGN_LINE) or the emulated "
            "sign: how a sign answers reads over USB is not known; unset it for USB"},
        BadSetting{"VerifyValue", {{"BETABRITE_SIGN_LINE", "/dev/ttyUSB0"}, {"BETABRITE_SIGN_VERIFY", "maybe"}},
            "BETABRITE_SIGN_VERIFY must be 1, yes, true or on (read each write back) or 0, no, false or off, in any "
            "case, not 'maybe'"},
        BadSetting{"KeepOnUsb", {{"BETABRITE_SIGN_KEEP_CONFIGURATION", "1"}}, keepRule},
        BadSetting{"KeepOnTheEmulatedSign",
            {{"BETABRITE_SIGN_SOCKET", "/tmp/sign.sock"}, {"BETABRITE_SIGN_KEEP_CONFIGURATION", "1"}}, keepRule},
        BadSetting{"KeepValue",
            {{"BETABRITE_SIGN_LINE", "/dev/ttyUSB0"}, {"BETABRITE_SIGN_KEEP_CONFIGURATION", "always"}},
            "BETABRITE_SIGN_KEEP_CONFIGURATION must be 1, yes, true or on (keep a table the sign holds) or 0, no, "
            "false or off, in any case, not 'always'"},
        BadSetting{"NotATerminal", {{"BETABRITE_SIGN_LINE", "/dev/null"}},
            "/dev/null is not a serial line (not a terminal device)"},
        BadSetting{"NoDevice", {{"BETABRITE_SIGN_LINE", "/dev/ttyNoSuchPort"}},
            "no serial device at /dev/ttyNoSuchPort (is it plugged in? ls /dev/serial/by-id/ lists adapters)"},
        BadSetting{"UnknownHost", {{"BETABRITE_SIGN_LINE", "socket://no-such-sign.invalid:10001"}},
            "cannot find the host 'no-such-sign.invalid' of socket://no-such-sign.invalid:10001: Name or service not "
            "known"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LineTest, SerialFramesArriveWholeAtTheChosenSpeed)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_LINE_SETTINGS", "4800,8N2", 1);
    const Bytes first = frames::memoryConfiguration();
    const Bytes second = frames::text("SERIAL \xE9"); // 8 bits: a byte above 0x7F travels

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    termios set{};
    ASSERT_EQ(tcgetattr(line.master(), &set), 0); // a pseudo-terminal's far end shows the near end's speed
    EXPECT_EQ(cfgetospeed(&set), B4800);
    EXPECT_NE(set.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(library_.write(first), static_cast<float>(first.size()));
    EXPECT_EQ(library_.write(second), static_cast<float>(second.size()));
    EXPECT_EQ(line.read(first.size() + second.size()), asText(first) + asText(second));
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_EQ(output.text(), "");
}

// A 7-bit line cannot carry the byte: nothing of the frame goes, and the line names it.
TEST_F(LineTest, SevenBitLineRefusesAByteAboveSevenBitsWhole)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    const Bytes frame = frames::text("Caf\xE9 \xFF");

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), 0.0f);
    const Bytes plain = frames::text("Cafe");
    EXPECT_EQ(library_.write(plain), static_cast<float>(plain.size()));
    EXPECT_EQ(line.read(plain.size()), asText(plain)) << "the refused frame must not have gone out";
    EXPECT_EQ(output.text(),
        "betabriteusb: the frame holds byte 0xE9 at offset 26, which a 7-bit line (9600,7E1) cannot carry; nothing "
        "sent (set BETABRITE_SIGN_LINE_SETTINGS=9600,8N1 if the sign accepts it)\n");
}

struct LineLoss {
    std::string name;
    bool removeDevice;
    std::string reason;
    friend void PrintTo(const LineLoss& c, std::ostream* out) { *out << c.name; }
};

class LostLine : public LineTest, public testing::WithParamInterface<LineLoss> {};

// The far end hangs up (or the adapter is pulled, its device gone) after the first frame.
TEST_P(LostLine, TheNextWriteGivesZeroAndSaysWhy)
{
    auto line = std::make_unique<PseudoTerminal>(ttyPath());
    // Through a link the test owns, so the device can be made to vanish with it.
    const std::string path = line->path();
    setenv("BETABRITE_SIGN_LINE", path.c_str(), 1);
    const Bytes frame = frames::memoryConfiguration();

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    ASSERT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    ASSERT_EQ(line->read(frame.size()), asText(frame));
    if (GetParam().removeDevice)
        line.reset(); // the link goes with the device
    else
        line->hangUp();
    EXPECT_EQ(library_.write(frame), 0.0f);
    std::string reason = GetParam().reason;
    reason.replace(reason.find("PATH"), 4, path);
    EXPECT_EQ(output.text(), "betabriteusb: " + reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Serial, LostLine,
    testing::Values(LineLoss{"HungUp", false, "the serial line PATH hung up (0 of 24 bytes sent)"},
        LineLoss{"DeviceRemoved", true, "the serial device PATH is gone (unplugged?) (0 of 24 bytes sent)"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LineTest, ALockHeldByAnotherProgramKeepsUsOut)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    // Another program (minicom, picocom -l, pyserial's exclusive) holds the device.
    const pid_t other = fork();
    if (other == 0) {
        const int fd = open(line.devicePath().c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        pause();
        _exit(0);
    }
    // Until the other program has its lock, our own try would race it; poll for it instead.
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) {
        const int probe = open(line.devicePath().c_str(), O_RDWR | O_NOCTTY);
        held = flock(probe, LOCK_EX | LOCK_NB) != 0;
        close(probe);
        if (!held)
            usleep(10000);
    }
    ASSERT_TRUE(held);

    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(output.text(),
        "betabriteusb: the serial line " + line.path() + " is in use: another program holds a lock on it (flock)\n");
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// A lock file whose number names no process is stale, also one that would wrap round to 1 (init)
// if read into an int.
TEST_F(LineTest, AUucpLockFileNamingNoProcessIsStale)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    const std::string name = line.devicePath().substr(line.devicePath().find_last_of('/') + 1);
    const std::string lockPath = "/var/lock/LCK.." + name;
    const int fd = open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        GTEST_SKIP() << "cannot make " << lockPath << ": " << std::strerror(errno);
    const bool written = write(fd, "4294967297\n", 11) == 11;
    close(fd);

    StderrCapture output;
    const float opened = library_.open();
    const std::string reason = output.text();
    unlink(lockPath.c_str());
    ASSERT_TRUE(written);
    EXPECT_EQ(opened, 1.0f);
    EXPECT_EQ(reason, "");
}

// minicom, cu and picocom leave a UUCP lock file naming their process; a live one keeps us out.
TEST_F(LineTest, AUucpLockFileOfALiveProcessKeepsUsOut)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    const std::string name = line.devicePath().substr(line.devicePath().find_last_of('/') + 1);
    const std::string lockPath = "/var/lock/LCK.." + name;
    const int fd = open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        GTEST_SKIP() << "cannot make " << lockPath << ": " << std::strerror(errno);
    const pid_t other = fork();
    if (other == 0) {
        pause();
        _exit(0);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(other));
    const bool written = write(fd, text, 11) == 11;
    close(fd);

    StderrCapture output;
    const float opened = library_.open();
    const std::string reason = output.text();
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    // The lock's process has ended: the file is stale and no longer keeps anyone out.
    const float openedAfter = written ? library_.open() : 0.0f;
    unlink(lockPath.c_str());
    ASSERT_TRUE(written);
    EXPECT_EQ(opened, 0.0f);
    EXPECT_EQ(reason,
        "betabriteusb: the serial line " + line.path() + " is in use: process " + std::to_string(other)
            + " holds it (lock file " + lockPath + ")\n");
    EXPECT_EQ(openedAfter, 1.0f);
}

// Runs open, write and close through the library in the helper program, a fresh process that
// has given up root's power to open any file (`newSession`: and has no controlling terminal).
// Its exit status, 0 when all three calls gave 0.0; -1 when it did not end within 30 s.
int callsInHelper(bool newSession)
{
    char program[] = BETABRITE_CALLS_WITHOUT_FILE_OVERRIDE;
    char* argv[] = {program, nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (newSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = -1;
    const int started = posix_spawn(&child, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return -1;
    int status = 0;
    for (int round = 0; round < 3000; ++round) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

bool inGroup(gid_t group)
{
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    return getegid() == group || std::find(groups.begin(), groups.end(), group) != groups.end();
}

struct Denial {
    std::string name;
    const char* group; // the device's group; null: the one the pseudo-terminal has
    mode_t mode;
    bool anotherOwner;  // owned by another user (needs root to make), else by us with no owner bits
    std::string advice; // after "permission denied; "; <group> and <mode> stand for the device's
    friend void PrintTo(const Denial& c, std::ostream* out) { *out << c.name; }
};

class PermissionDenied : public LineTest, public testing::WithParamInterface<Denial> {};

const std::string askAnAdministrator
    = "ask an administrator for access (e.g. a udev rule giving it GROUP=\"dialout\", MODE=\"0660\")";

// The device may not be opened by us: the line names it and the way in. A group is named only
// when users join it and it may open the device; else only an administrator can help.
TEST_P(PermissionDenied, TheLineSaysHowToGetAccess)
{
    const Denial& denial = GetParam();
    PseudoTerminal line(ttyPath());
    const bool root = geteuid() == 0;
    if (denial.anotherOwner && !root)
        GTEST_SKIP() << "giving the device to another user needs root";
    struct stat info {};
    ASSERT_EQ(stat(line.devicePath().c_str(), &info), 0);
    gid_t group = info.st_gid;
    if (denial.group) {
        const struct group* entry = getgrnam(denial.group);
        if (!entry)
            GTEST_SKIP() << "no group " << denial.group << " on this system";
        group = entry->gr_gid;
        if (!root && group != info.st_gid)
            GTEST_SKIP() << "giving the device to group " << denial.group << " needs root";
    }
    const uid_t owner = denial.anotherOwner ? (getuid() == 65534 ? 65533 : 65534) : getuid();
    ASSERT_EQ(chown(line.devicePath().c_str(), owner, group), 0) << std::strerror(errno);
    ASSERT_EQ(chmod(line.devicePath().c_str(), denial.mode), 0);
    if (denial.anotherOwner && inGroup(group) && (denial.mode & 060) == 060)
        GTEST_SKIP() << "this user is in the device's group already";
    const struct group* entry = getgrgid(group);
    const std::string groupName = entry ? entry->gr_name : std::to_string(group);
    if (!denial.group && (groupName == "dialout" || groupName == "uucp" || groupName == "plugdev"))
        GTEST_SKIP() << "pseudo-terminals here belong to group " << groupName << ", one users join";
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);

    StderrCapture output;
    const int status = callsInHelper(false);
    const std::string text = output.text();
    EXPECT_EQ(status, 0) << "open, write and close must all give 0.0";
    std::string advice = denial.advice;
    if (const auto at = advice.find("<group>"); at != std::string::npos)
        advice.replace(at, 7, groupName);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(denial.mode));
    if (const auto at = advice.find("<mode>"); at != std::string::npos)
        advice.replace(at, 6, mode);
    EXPECT_EQ(
        text, "betabriteusb: cannot open the serial line " + line.path() + ": permission denied; " + advice + "\n");
}

INSTANTIATE_TEST_SUITE_P(Line, PermissionDenied,
    testing::Values(
        Denial{"DialoutGroup", "dialout", 0060, false,
            "it belongs to group dialout: add yourself to it (sudo adduser $USER dialout) and log in again"},
        Denial{"UucpGroup", "uucp", 0660, true,
            "it belongs to group uucp: add yourself to it (sudo adduser $USER uucp) and log in again"},
        Denial{"PlugdevGroup", "plugdev", 0660, true,
            "it belongs to group plugdev: add yourself to it (sudo adduser $USER plugdev) and log in again"},
        Denial{"GroupMayNotOpenIt", "dialout", 0600, true,
            "its group dialout may not open it (mode 0600): " + askAnAdministrator},
        // Opening a line takes reading and writing: a group that may only read cannot use it.
        Denial{"GroupMayOnlyRead", "dialout", 0640, true,
            "its group dialout may not open it (mode 0640): " + askAnAdministrator},
        Denial{"RootsOwn", "root", 0600, true,
            "it belongs to group root (mode 0600), not a group users join: " + askAnAdministrator},
        Denial{"TerminalGroup", "tty", 0620, true,
            "it belongs to group tty (mode 0620), not a group users join: " + askAnAdministrator},
        Denial{"OurOwnShut", nullptr, 0060, false,
            "it belongs to group <group> (mode <mode>), not a group users join: " + askAnAdministrator}),
    [](const auto& info) { return info.param.name; });

// /dev/tty is the program's controlling terminal; run from cron or a service it has none.
TEST_F(LineTest, TheControllingTerminalWhenThereIsNone)
{
    setenv("BETABRITE_SIGN_LINE", "/dev/tty", 1);
    StderrCapture output;
    const int status = callsInHelper(true);
    const std::string text = output.text();
    EXPECT_EQ(status, 0) << "open, write and close must all give 0.0";
    EXPECT_EQ(text,
        "betabriteusb: /dev/tty is the controlling terminal, and this program has none (run from cron, a service or "
        "without a terminal); name the serial device itself (/dev/ttyUSB0)\n");
}

// Each open of /dev/ptmx makes a new pseudo-terminal that nothing holds: frames would vanish
// while every call succeeded. Refused by what it is, under any name.
TEST_F(LineTest, ThePseudoTerminalMultiplexerIsRefusedUnderAnyName)
{
    const std::string link = (folder_ / "ttyUSB0").string();
    ASSERT_EQ(symlink("/dev/ptmx", link.c_str()), 0);
    for (const std::string& path : {std::string("/dev/ptmx"), link}) {
        setenv("BETABRITE_SIGN_LINE", path.c_str(), 1);
        StderrCapture output;
        EXPECT_EQ(library_.open(), 0.0f) << path;
        EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f) << path;
        EXPECT_EQ(output.text(),
            "betabriteusb: " + path
                + " is the pseudo-terminal multiplexer (/dev/ptmx), not a serial line: each open makes a new "
                  "pseudo-terminal that nothing holds; name the pseudo-terminal itself (/dev/pts/N, or the link the "
                  "emulated sign made)\n");
        library_.close();
    }
}

// The line is left as it was found. A pseudo-terminal whose far end stays open (the emulated
// sign, socat, a serial-server daemon) keeps a client's settings and its TIOCEXCL after that
// client closes; the exclusive mode then keeps every later open out, except root's.
TEST_F(LineTest, ClosingLeavesTheLineAsItWasFound)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    termios cooked{};
    ASSERT_EQ(tcgetattr(line.master(), &cooked), 0); // a pseudo-terminal's far end sets the near end's
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_cflag |= CSTOPB | HUPCL;
    cooked.c_cc[VMIN] = 4;
    cooked.c_cc[VTIME] = 3;
    cfsetspeed(&cooked, B2400);
    ASSERT_EQ(tcsetattr(line.master(), TCSANOW, &cooked), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(line.master(), &before), 0);
    const Bytes frame = frames::memoryConfiguration();

    // Run after run, as a user runs the program again.
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        StderrCapture output;
        ASSERT_EQ(library_.open(), 1.0f) << output.text();
        termios during{};
        ASSERT_EQ(tcgetattr(line.master(), &during), 0);
        EXPECT_EQ(cfgetospeed(&during), B9600);
        EXPECT_EQ(during.c_lflag & ICANON, 0u);
        EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
        EXPECT_EQ(line.read(frame.size()), asText(frame));
        EXPECT_EQ(library_.close(), 1.0f);
        EXPECT_EQ(output.text(), "");

        termios after{};
        ASSERT_EQ(tcgetattr(line.master(), &after), 0);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(cfgetospeed(&after), B2400);
        EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
        EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
        // Root opens past TIOCEXCL, so ask the line whether it is still exclusive.
        const int probe = open(line.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(probe, 0) << "the line is still kept from others: " << std::strerror(errno);
        int exclusive = -1;
        EXPECT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0) << "the line is still exclusive";
        close(probe);
    }
}

TEST_F(LineTest, NetworkFramesArriveWhole)
{
    std::string received;
    TcpPeer server([&](int connection) { received = answerTransmissions(connection, [](auto&) { return ""; }); });
    setenv("BETABRITE_SIGN_LINE", server.address().c_str(), 1);
    const Bytes first = frames::memoryConfiguration();
    const Bytes second = frames::text("NETWORK \xE9"); // the server's line is not known to be 7-bit

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(first), static_cast<float>(first.size()));
    EXPECT_EQ(library_.write(second), static_cast<float>(second.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    server.join();
    EXPECT_EQ(received, asText(first) + asText(second));
    EXPECT_EQ(output.text(), "");
}

// Other serial tools take a scheme and a format in any case; so does the library.
TEST_F(LineTest, SchemeAndFormatInAnyCase)
{
    std::string received;
    TcpPeer server([&](int connection) { received = answerTransmissions(connection, [](auto&) { return ""; }); });
    const std::string address = "SOCKET://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);
    setenv("BETABRITE_SIGN_LINE_SETTINGS", "9600,8n1", 1);
    const Bytes frame = frames::text("ANY CASE \xE9"); // 8 bits: a byte above 0x7F travels

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f) << output.text();
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    server.join();
    EXPECT_EQ(received, asText(frame));
    EXPECT_EQ(output.text(), "");
}

TEST_F(LineTest, NetworkRefusalAndResetEachSaySo)
{
    unsigned closedPort = 0;
    {
        TcpPeer gone([](int) {});
        closedPort = gone.port();
        const std::string address = "socket://127.0.0.1:" + std::to_string(closedPort);
        setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);
        StderrCapture output;
        ASSERT_EQ(library_.open(), 1.0f);
        gone.join(); // served and closed at once: the first write meets a reset
        const Bytes frame = frames::memoryConfiguration();
        EXPECT_EQ(library_.write(frame), 0.0f);
        EXPECT_EQ(library_.write(frame), 0.0f);
        EXPECT_EQ(library_.close(), 1.0f);
        const std::string text = output.text();
        EXPECT_EQ(text.rfind("betabriteusb: the serial server at " + address + " reset the connection (", 0), 0u)
            << text;
    }
    const std::string address = "socket://127.0.0.1:" + std::to_string(closedPort);
    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(output.text(),
        "betabriteusb: the serial server at " + address + " refused the connection: nothing listens on port "
            + std::to_string(closedPort) + " (servers often use 10001, 3001 or 4001)\n");
}

struct NeverReading {
    std::string name;
    bool network;
    std::size_t frameLength; // far more than every buffer on the way holds
    std::string reasonStart; // after "betabriteusb: "; LINE stands for the line as the user named it
    std::string reasonEnd;
    friend void PrintTo(const NeverReading& c, std::ostream* out) { *out << c.name; }
};

class NeverReadingPeer : public LineTest, public testing::WithParamInterface<NeverReading> {};

// A far end that holds the line (or takes the call) and never reads: the frame cannot go out
// whole, and the write gives up at its timeout, saying how much went.
TEST_P(NeverReadingPeer, CannotHoldAWrite)
{
    std::optional<PseudoTerminal> line;
    int held = -1;
    std::optional<TcpPeer> server;
    std::string name;
    if (GetParam().network) {
        server.emplace([&](int connection) { held = dup(connection); }); // takes the call, never reads
        name = server->address();
    } else {
        line.emplace(ttyPath()); // the far end never reads
        name = line->path();
    }
    setenv("BETABRITE_SIGN_LINE", name.c_str(), 1);
    const Bytes frame = frames::textOfLength(GetParam().frameLength);

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), 0.0f);
    const std::string text = output.text();
    std::string start = GetParam().reasonStart;
    start.replace(start.find("LINE"), 4, name);
    EXPECT_EQ(text.rfind("betabriteusb: " + start, 0), 0u) << text;
    EXPECT_NE(text.find(GetParam().reasonEnd), std::string::npos) << text;
    if (server) {
        server->join();
        close(held);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, NeverReadingPeer,
    testing::Values(NeverReading{"SerialLine", false, 1 << 20,
                        "the serial line LINE did not take the data within 300 ms (", " of 1048576 bytes sent)\n"},
        NeverReading{"NetworkServer", true, 32 << 20, "the serial server at LINE did not take the data within 300 ms (",
            " of 33554432 bytes sent); it stopped reading\n"}),
    [](const auto& info) { return info.param.name; });

struct Answering {
    std::string name;
    std::function<std::string(const std::string& request, const std::string& stored)> answer;
    std::string reason; // empty: delivery confirmed
    friend void PrintTo(const Answering& c, std::ostream* out) { *out << c.name; }
};

class ReadBack : public LineTest, public testing::WithParamInterface<Answering> {};

// With verify on, a write counts only once the sign's answer to a read shows what was written.
TEST_P(ReadBack, TheAnswerDecidesTheWrite)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    const Bytes frame = frames::text("CHECKED");
    std::vector<std::string> requests;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            const std::string request = readRequest(transmission);
            if (request.empty())
                return std::string();
            requests.push_back(request);
            return GetParam().answer(request, storedText(frame));
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), GetParam().reason.empty() ? static_cast<float>(frame.size()) : 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    EXPECT_EQ(requests.at(0), "BA") << "the frame's own label is read";
    EXPECT_EQ(output.text(), GetParam().reason.empty() ? "" : "betabriteusb: " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Serial, ReadBack,
    testing::Values(Answering{"Confirmed", [](auto&, auto& stored) { return replyFrame(stored); }, ""},
        Answering{"ConfirmedAfterNoise",
            [](auto&, auto& stored) { return "\x15garbage\x04" + replyFrame("GZold") + replyFrame(stored); }, ""},
        // Text file B's answer (a sign still answering an earlier read) is no answer for file A.
        Answering{"ConfirmedAfterAnotherTextFilesAnswer",
            [](auto&, auto& stored) {
                std::string other = stored;
                other[1] = 'B';
                return replyFrame(other) + replyFrame(stored);
            },
            ""},
        // An answer broken off (SOH, no end) is dropped; the whole one after it confirms.
        Answering{"ConfirmedAfterACutShortAnswer",
            [](auto&, auto& stored) {
                return std::string("\x01"
                                   "000\x02")
                    + stored.substr(0, 8) + replyFrame(stored);
            },
            ""},
        Answering{"NeverAnswers", [](auto&, auto&) { return std::string(); },
            "the sign did not answer the read-back of text file A within 300 ms; delivery not confirmed"},
        Answering{"AnswersAnotherRead", [](auto&, auto&) { return replyFrame("E$AAU0100FFFF"); },
            "the sign did not answer the read-back of text file A within 300 ms; delivery not confirmed (it answered "
            "a read of 'E$' instead)"},
        Answering{"WrongText",
            [](auto&, auto& stored) {
                std::string wrong = stored;
                wrong[12] = 'X';
                return replyFrame(wrong);
            },
            "the sign's read-back of text file A differs from what was written: byte 13 reads back as 0x58 where 0x46 "
            "was written"},
        Answering{"Truncated", [](auto&, auto& stored) { return replyFrame(stored.substr(0, 14)); },
            "the sign's read-back of text file A differs from what was written: it reads back 14 bytes where 20 were "
            "written"},
        Answering{"AnotherTypeCode", [](auto&, auto& stored) { return replyFrame(stored, true, "Z00"); },
            "the sign did not answer the read-back of text file A within 300 ms; delivery not confirmed"},
        Answering{"WrongChecksum", [](auto&, auto& stored) { return replyFrame(stored, false); },
            "the sign's answer to the read-back of text file A has a wrong checksum"},
        Answering{"Flood", [](auto&, auto&) { return "\x01" + std::string(200000, 'A'); },
            "the sign's answer to the read-back of text file A runs past 70000 bytes without ending; delivery not "
            "confirmed"}),
    [](const auto& info) { return info.param.name; });

struct AddressCase {
    std::string name;
    std::string frameAddress;
    std::string replyAddress;
    bool confirms;
    friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
};

class ReadBackAddress : public LineTest, public testing::WithParamInterface<AddressCase> {};

// A sign answers from "00" or from its own address; an answer from another address is another
// sign's on the same line, and a read sent to every sign may be answered from any address.
TEST_P(ReadBackAddress, OnlyTheAddressedSignConfirms)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    Bytes frame = frames::text("CHECKED");
    frame[7] = static_cast<unsigned char>(GetParam().frameAddress[0]);
    frame[8] = static_cast<unsigned char>(GetParam().frameAddress[1]);
    std::string readAddress;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            if (readRequest(transmission).empty())
                return std::string();
            readAddress = transmission.substr(transmission.find('\x01') + 2, 2);
            return replyFrame(storedText(frame), true, "0" + GetParam().replyAddress);
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), GetParam().confirms ? static_cast<float>(frame.size()) : 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    EXPECT_EQ(readAddress, GetParam().frameAddress) << "the read goes where the frame went";
    EXPECT_EQ(output.text(),
        GetParam().confirms
            ? ""
            : "betabriteusb: the sign did not answer the read-back of text file A within 300 ms; delivery not "
              "confirmed\n");
}

INSTANTIATE_TEST_SUITE_P(Serial, ReadBackAddress,
    testing::Values(AddressCase{"EverySignAnswersFromZero", "00", "00", true},
        AddressCase{"EverySignAnswersFromItsOwn", "00", "05", true},
        AddressCase{"OneSignAnswersFromZero", "05", "00", true},
        AddressCase{"OneSignAnswersFromItsOwn", "05", "05", true},
        AddressCase{"OneSignOwnAddressInLowerCase", "0A", "0a", true},
        // Hex digits are one address in either case: a read to "0a" is the sign 0A's to answer.
        AddressCase{"ReadInLowerCaseAnsweredInUpperCase", "0a", "0A", true},
        AddressCase{"ReadInLowerCaseAnsweredAlike", "0a", "0a", true},
        AddressCase{"AnotherSignAnswers", "05", "07", false}, AddressCase{"WildcardAnswersFromOne", "0?", "07", true}),
    [](const auto& info) { return info.param.name; });

struct EchoCase {
    std::string name;
    bool network;
    int delayMs;
    friend void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }
};

class EchoingLine : public LineTest, public testing::WithParamInterface<EchoCase> {};

// A line that gives our own bytes back (a looped-back server port, a half-duplex echo) holds no
// sign: neither frame may count as delivered, however late the echo comes.
TEST_P(EchoingLine, ConfirmsNothing)
{
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "1000", 1);
    const auto delay = std::chrono::milliseconds(GetParam().delayMs);
    std::optional<PseudoTerminal> line;
    std::optional<TcpPeer> server;
    std::thread echo;
    if (GetParam().network) {
        server.emplace([delay](int connection) { echoPieces(connection, delay); });
        setenv("BETABRITE_SIGN_LINE", server->address().c_str(), 1);
    } else {
        line.emplace(ttyPath());
        setenv("BETABRITE_SIGN_LINE", line->path().c_str(), 1);
        echo = std::thread([&] { echoPieces(line->master(), delay); });
    }

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(library_.write(frames::text("ECHOED")), 0.0f);
    library_.close();
    if (echo.joinable())
        echo.join();
    EXPECT_EQ(output.text(),
        "betabriteusb: the sign did not answer the read-back of the memory configuration within 1000 ms; delivery "
        "not confirmed\n"
        "betabriteusb: the sign did not answer the read-back of text file A within 1000 ms; delivery not "
        "confirmed\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, EchoingLine,
    testing::Values(EchoCase{"SerialAtOnce", false, 0}, EchoCase{"SerialAfter50ms", false, 50},
        EchoCase{"SerialAfter150ms", false, 150}, EchoCase{"SerialAfter300ms", false, 300},
        EchoCase{"NetworkAtOnce", true, 0}, EchoCase{"NetworkAfter50ms", true, 50},
        EchoCase{"NetworkAfter150ms", true, 150}, EchoCase{"NetworkAfter300ms", true, 300}),
    [](const auto& info) { return info.param.name; });

struct KeptCase {
    std::string name;
    Bytes frame;
    std::function<std::string(const std::string& request)> answer; // the sign's answer to a read
    bool sent;                                                     // whether the frame must reach the line
    bool readsFirst;                                               // whether the library asks for the table before
    friend void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }
};

class KeptConfiguration : public LineTest, public testing::WithParamInterface<KeptCase> {};

// With the configuration kept, a memory configuration the sign holds already is not sent: the
// write returns the frame's length as a delivered one does, and says nothing. Anything else goes
// as it always did.
TEST_P(KeptConfiguration, OnlyATableTheSignHoldsStaysUnsent)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    std::vector<std::string> heard;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            heard.push_back(transmission);
            const std::string request = readRequest(transmission);
            return request.empty() ? std::string() : GetParam().answer(request);
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    const Bytes& frame = GetParam().frame;
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    std::vector<std::string> expected;
    if (GetParam().readsFirst)
        expected.push_back(std::string(5, '\0')
            + "\x01Z00\x02"
              "F$\x04");
    if (GetParam().sent)
        expected.push_back(asText(frame));
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(output.text(), "") << "kept or sent, a run stays quiet";
}

Bytes framed(const std::string& packets)
{
    const std::string text = std::string(5, '\0') + "\x01Z00" + packets + "\x04";
    return Bytes(text.begin(), text.end());
}

INSTANTIATE_TEST_SUITE_P(Serial, KeptConfiguration,
    testing::Values(KeptCase{"HeldAlready", frames::memoryConfiguration(),
                        [](auto&) { return replyFrame("E$AAU07D0FFFF"); }, false, true},
        KeptCase{"HeldWithTheRestOfThePool", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU7FF0FFFF"); }, false, true},
        KeptCase{"AnotherSize", frames::memoryConfiguration(), [](auto&) { return replyFrame("E$AAU0100FFFF"); }, true,
            true},
        KeptCase{"AnotherFileToo", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFFBAU0100FFFF"); }, true, true},
        KeptCase{"Cleared", frames::memoryConfiguration(), [](auto&) { return replyFrame("E$"); }, true, true},
        KeptCase{"NoAnswer", frames::memoryConfiguration(), [](auto&) { return std::string(); }, true, true},
        KeptCase{"WrongChecksum", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFF", false); }, true, true},
        KeptCase{"NoChecksum", frames::memoryConfiguration(), [](auto&) { return withoutChecksum("E$AAU07D0FFFF"); },
            true, true},
        KeptCase{"NoEtx", frames::memoryConfiguration(), [](auto&) { return withoutEtx("E$AAU07D0FFFF"); }, true, true},
        // Several signs on one line, each answering the read (every sign answers as "00").
        KeptCase{"EverySignHoldsIt", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFF") + replyFrame("E$AAU7FF0FFFF"); }, false, true},
        KeptCase{"AnotherSignLacksIt", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFF") + replyFrame("E$AAU0100FFFF"); }, true, true},
        KeptCase{"AnotherSignCleared", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFF") + replyFrame("E$"); }, true, true},
        KeptCase{"AnotherAnswerGarbled", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFF") + replyFrame("E$AAU07D0FFFF", false); }, true, true},
        KeptCase{"AnotherAnswerWithoutChecksum", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFF") + withoutChecksum("E$AAU07D0FFFF"); }, true, true},
        KeptCase{"AnotherAnswerCutOff", frames::memoryConfiguration(),
            [](auto&) { return replyFrame("E$AAU07D0FFFF") + replyFrame("E$AAU07D0FFFF").substr(0, 30); }, true, true},
        KeptCase{"AnEcho", frames::memoryConfiguration(),
            [](auto& request) { return replyFrame(request == "F$" ? "E$AAU07D0FFFF" : "", true, "Z00"); }, true, true},
        // A bare E$ clears the sign on purpose, and a frame that does more than configure must go whole.
        KeptCase{"ClearingAlwaysGoes",
            framed("\x02"
                   "E$"),
            [](auto&) { return replyFrame("E$"); }, true, false},
        KeptCase{"MoreThanATable",
            framed("\x02"
                   "E$AAU07D0FFFF\x03\x02"
                   "AA\x1b a"
                   "Hi\x03"),
            [](auto&) { return replyFrame("E$AAU07D0FFFF"); }, true, false},
        KeptCase{"TextFramesAsEver", frames::text("KEPT"), [](auto&) { return std::string(); }, true, false}),
    [](const auto& info) { return info.param.name; });

// A kept configuration is followed by no settle pause: the sign did not reset.
TEST_F(LineTest, AKeptConfigurationNeedsNoSettlePause)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", "5000", 1);
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            return readRequest(transmission) == "F$" ? replyFrame("E$AAU07D0FFFF") : std::string();
        });
    });

    // One open: the far end stops answering once the line hangs up between a close and an open.
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 24.0f);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(library_.write(frames::text("NOW")), static_cast<float>(frames::text("NOW").size()));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2500))
        << "the text waited for a reset that never happened";
    library_.close();
    sign.join();
}

struct LateAnswer {
    std::string name;
    std::string table; // what a second sign answers half a second after the first
    bool sent;
    friend void PrintTo(const LateAnswer& c, std::ostream* out) { *out << c.name; }
};

class KeptWithALateAnswer : public LineTest, public testing::WithParamInterface<LateAnswer> {};

// A second sign on the line answers the same read later than the first, within the second the
// read waits for answers: what it holds counts as much as what the first holds.
TEST_P(KeptWithALateAnswer, CountsAsMuchAsTheFirst)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "3000", 1);
    std::vector<std::string> heard;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            heard.push_back(transmission);
            if (readRequest(transmission) != "F$")
                return std::string();
            const std::string first = replyFrame("E$AAU07D0FFFF");
            EXPECT_EQ(::write(line.master(), first.data(), first.size()), static_cast<ssize_t>(first.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return replyFrame(GetParam().table);
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 24.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    ASSERT_EQ(heard.size(), GetParam().sent ? 2u : 1u);
    EXPECT_EQ(readRequest(heard[0]), "F$") << "asked once";
    if (GetParam().sent) {
        EXPECT_EQ(heard[1], asText(frames::memoryConfiguration()));
    }
    EXPECT_EQ(output.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Signs, KeptWithALateAnswer,
    testing::Values(LateAnswer{"HoldsItToo", "E$AAU7FF0FFFF", false}, LateAnswer{"LacksIt", "E$AAU0100FFFF", true},
        LateAnswer{"Cleared", "E$", true}),
    [](const auto& info) { return info.param.name; });

// After a memory configuration the sign is deaf for a while: the read is asked again until it answers.
TEST_F(LineTest, ConfigurationIsReadBackPastTheDeafTime)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "3000", 1);
    int asked = 0;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            if (readRequest(transmission) != "F$")
                return std::string();
            // Deaf to the first read; then the first file has whatever room was left (as real signs report it).
            return ++asked == 1 ? std::string() : replyFrame("E$AAU7FF0FFFF");
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    const Bytes frame = frames::memoryConfiguration();
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(output.text(), "");
}

// With verify on, a table the sign lists otherwise than configured fails the write and says how.
TEST_F(LineTest, AConfigurationTheSignListsOtherwiseIsNotDelivered)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            return readRequest(transmission) == "F$" ? replyFrame("E$AAL07D0FFFF") : std::string();
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    library_.close();
    sign.join();
    EXPECT_EQ(output.text(),
        "betabriteusb: the sign's read-back of the memory configuration differs from what was written: file A reads "
        "back as 'AAL07D0FFFF' where 'AAU07D0FFFF' was configured\n");
}

// rfc2217://: the library sets the server's line over Telnet, then sends the frames with
// every 0xFF doubled and takes the sign's answers out of the Telnet stream.
TEST_F(LineTest, ComPortControlSetsTheLineAndCarriesEveryByte)
{
    ComPortServer telnet;
    const Bytes frame = frames::text("ALL \xFF BYTES");
    telnet.answer = [&](const std::string& transmission) {
        return readRequest(transmission) == "BA" ? replyFrame(storedText(frame)) : std::string();
    };
    TcpPeer server([&](int connection) { telnet.serve(connection); });
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);
    setenv("BETABRITE_SIGN_LINE_SETTINGS", "19200,8N2", 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size())) << "read back through the Telnet stream";
    EXPECT_EQ(library_.close(), 1.0f);
    server.join();
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(telnet.settings[1], std::string("\0\0\x4B\0", 4)) << "speed 19200";
    EXPECT_EQ(telnet.settings[2], "\x08") << "data size";
    EXPECT_EQ(telnet.settings[3], "\x01") << "parity none";
    EXPECT_EQ(telnet.settings[4], "\x02") << "two stop bits";
    EXPECT_EQ(telnet.clientReplies, "\xFC\x18") << "WONT TERMINAL-TYPE";
    EXPECT_EQ(telnet.data.substr(0, frame.size()), asText(frame));
    EXPECT_EQ(telnet.data.substr(frame.size(), 12),
        std::string("\0\0\0\0\0\x01Z00\x02"
                    "BA",
            12));
}

struct ComPortRefusal {
    std::string name;
    bool acceptsComPort;
    bool takesSettings;
    bool negotiates;
    std::string reason; // after "the serial server at ADDRESS "
    friend void PrintTo(const ComPortRefusal& c, std::ostream* out) { *out << c.name; }
};

class ComPortRefused : public LineTest, public testing::WithParamInterface<ComPortRefusal> {};

TEST_P(ComPortRefused, OpenGivesZeroAndSaysWhy)
{
    ComPortServer telnet;
    telnet.acceptsComPort = GetParam().acceptsComPort;
    telnet.takesSettings = GetParam().takesSettings;
    telnet.negotiates = GetParam().negotiates;
    TcpPeer server([&](int connection) { telnet.serve(connection); });
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    setenv("BETABRITE_SIGN_LINE", address.c_str(), 1);

    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(output.text(), "betabriteusb: the serial server at " + address + " " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Rfc2217, ComPortRefused,
    testing::Values(
        ComPortRefusal{"NoComPortControl", false, true, true,
            "does not take COM-port control (RFC 2217); set its line there and use socket://127.0.0.1:PORT"},
        ComPortRefusal{
            "AnotherSpeed", true, false, true, "did not take the line settings 9600,7E1: it answered another speed"},
        ComPortRefusal{"RawServer", true, true, false,
            "did not confirm the line settings 9600,7E1 within 300 ms (does it speak RFC 2217? else use socket://)"}),
    [](const auto& info) { return info.param.name; });

} // namespace
