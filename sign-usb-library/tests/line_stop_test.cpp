// A run stopped by a signal after the serial line opened leaves the line as it found it, as a
// closed one does: its speed and settings back, its exclusive mode ended, no lock left. The line
// is a pseudo-terminal whose far end the test keeps open (as the emulated sign, socat or a serial
// server's daemon do), which keeps a client's settings and TIOCEXCL after that client has gone:
// left exclusive, every later run but root's is refused. The real marqueon runs with the real
// library, stopped at each moment a stop can find it: the pause before the text frame, a write
// the far end stopped taking, a read-back nobody answers; by one signal, or by a second.
#include "line_peers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough that a stop comes while a call waits; short, as a first stop waits it out.
const std::string timeoutMs = "1500";

enum class Moment { settlePause, stalledWrite, unansweredReadBack };

std::string signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return "Int";
    case SIGTERM:
        return "Term";
    default:
        return "Hup";
    }
}

std::string momentName(Moment moment)
{
    switch (moment) {
    case Moment::settlePause:
        return "InTheSettlePause";
    case Moment::stalledWrite:
        return "InAWriteTheFarEndStoppedTaking";
    default:
        return "InAnUnansweredReadBack";
    }
}

void PrintTo(Moment moment, std::ostream* out) { *out << momentName(moment); }

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for `done` until the deadline, looking again every few milliseconds.
bool before(Clock::time_point deadline, const std::function<bool()>& done)
{
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Whether `signalNumber` still waits to be delivered to process `pid`.
bool pending(pid_t pid, int signalNumber)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const unsigned long long bit = 1ULL << (signalNumber - 1);
    for (std::string line; std::getline(status, line);) {
        if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            && (std::stoull(line.substr(7), nullptr, 16) & bit) != 0)
            return true;
    }
    return false;
}

// marqueon started with its report and errors going to files, so the test can follow the report
// while it runs; none of the user's sign settings, no display.
class MarqueonRun {
public:
    MarqueonRun(const fs::path& folder, const std::string& message, const std::map<std::string, std::string>& settings)
        : out_(folder / "out.txt"), err_(folder / "err.txt")
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            if (variable.rfind("BETABRITE_SIGN_", 0) != 0 && variable.rfind("DISPLAY=", 0) != 0
                && variable.rfind("WAYLAND_DISPLAY=", 0) != 0)
                environment.push_back(variable);
        }
        for (const auto& [name, value] : settings)
            environment.push_back(std::string(name).append("=").append(value));
#ifdef BETABRITE_ASAN_RUNTIME
        // The library is instrumented and the program is not: its runtime must load first.
        environment.push_back(std::string("LD_PRELOAD=") + BETABRITE_ASAN_RUNTIME);
#endif
        std::vector<char*> envp;
        envp.reserve(environment.size() + 1);
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = MARQUEON_EXECUTABLE_PATH;
        std::string text = message;
        char* argv[] = {program.data(), text.data(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int nothing = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || nothing < 0 || dup2(nothing, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
                _exit(126);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
    }
    ~MarqueonRun()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    MarqueonRun(const MarqueonRun&) = delete;
    MarqueonRun& operator=(const MarqueonRun&) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const { return fileText(out_); }
    std::string err() const { return fileText(err_); }

    // The raw wait status, or -1 when it had not ended by the deadline (then it is killed).
    int wait(Clock::time_point deadline)
    {
        int status = -1;
        const bool ended = before(deadline, [&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
        ended_ = true;
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            return -1;
        }
        return status;
    }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

class StopOnALine : public testing::TestWithParam<std::tuple<int, Moment, bool>> {
protected:
    void SetUp() override
    {
        const char* scratch = std::getenv("TMPDIR");
        std::string pattern = std::string(scratch != nullptr ? scratch : "/tmp") + "/line-stop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // What the far end has sent on so far: whatever came out of the line, read without blocking.
    void takeWhatCame(int master)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                return;
            came_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    fs::path folder_;
    std::string came_;
};

// Two transmissions out: the memory configuration, then the read that should confirm it.
bool readRequestSent(const std::string& came) { return std::count(came.begin(), came.end(), '\x04') >= 2; }

// Bytes waiting on the far end, unread.
int unread(int master)
{
    int count = 0;
    return ioctl(master, FIONREAD, &count) == 0 ? count : 0;
}

TEST_P(StopOnALine, LeavesTheLineAsItWasFound)
{
    const int signalNumber = std::get<0>(GetParam());
    const Moment moment = std::get<1>(GetParam());
    const bool twice = std::get<2>(GetParam());
    PseudoTerminal line((folder_ / "ttySign").string());
    ASSERT_GE(line.master(), 0);
    // A speed the library never sets, as a serial server's pseudo-terminal may have.
    termios found{};
    ASSERT_EQ(tcgetattr(line.master(), &found), 0);
    cfsetspeed(&found, B115200);
    ASSERT_EQ(tcsetattr(line.master(), TCSANOW, &found), 0);
    ASSERT_EQ(tcgetattr(line.master(), &found), 0);

    std::map<std::string, std::string> settings{{"BETABRITE_SIGN_LINE", line.path()},
        {"BETABRITE_SIGN_LINE_SETTINGS", "9600,8N1"}, {"BETABRITE_SIGN_TIMEOUT_MS", timeoutMs}};
    std::string message = "Hello";
    if (moment == Moment::settlePause)
        settings["BETABRITE_SIGN_SETTLE_MS"] = timeoutMs;
    if (moment == Moment::unansweredReadBack)
        settings["BETABRITE_SIGN_VERIFY"] = "1";
    // Far more than a pseudo-terminal holds unread (some 14 KB here), so the text frame's write waits.
    if (moment == Moment::stalledWrite)
        message = std::string(120000, 'W');

    MarqueonRun run(folder_, message, settings);
    ASSERT_GT(run.pid(), 0);
    const auto deadline = Clock::now() + 20s;
    const bool atTheMoment = before(deadline, [&] {
        switch (moment) {
        case Moment::settlePause:
            return run.out().find("Write bbString = ") != std::string::npos;
        case Moment::stalledWrite:
            // The memory configuration is some 40 bytes: past 2 KB unread the text frame is under way.
            return run.out().find("Write bbString = ") != std::string::npos && unread(line.master()) > 2048;
        default:
            takeWhatCame(line.master());
            return readRequestSent(came_);
        }
    });
    ASSERT_TRUE(atTheMoment) << "the run never got there; its report:\n"
                             << run.out().substr(0, 2000) << "\nits errors:\n"
                             << run.err();
    kill(run.pid(), signalNumber);
    if (twice) {
        // Two of a kind still pending count as one: the second goes once the first was taken.
        ASSERT_TRUE(before(deadline, [&] { return !pending(run.pid(), signalNumber); }));
        kill(run.pid(), signalNumber);
    }
    const int status = run.wait(deadline);

    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    EXPECT_EQ(run.out().find("Close USBBulk Device"), std::string::npos) << "a stopped run reports no close";
    termios after{};
    ASSERT_EQ(tcgetattr(line.master(), &after), 0);
    EXPECT_EQ(cfgetospeed(&after), B115200) << "the speed was not put back";
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&found));
    EXPECT_EQ(after.c_iflag, found.c_iflag);
    EXPECT_EQ(after.c_oflag, found.c_oflag);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
    EXPECT_EQ(after.c_cflag, found.c_cflag);
    // Exclusive mode keeps a user out (EBUSY); root opens past it, so it asks the line.
    const int probe = open(line.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(probe, 0) << "the line is still kept from others: " << std::strerror(errno);
    int exclusive = -1;
    const int asked = ioctl(probe, TIOCGEXCL, &exclusive);
    // qemu-user passes TIOCEXCL and TIOCNXCL on but not this question (ENOSYS):
    // there only the open above, as a user, can tell.
    if (asked != 0 && errno == ENOSYS) {
        std::cout << "TIOCGEXCL is not implemented here: exclusive mode not asked\n";
    } else {
        EXPECT_EQ(asked, 0) << std::strerror(errno);
        EXPECT_EQ(exclusive, 0) << "the line is still exclusive";
    }
    EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0) << "the line is still locked: " << std::strerror(errno);
    close(probe);
    const std::string device = fs::path(line.devicePath()).filename().string();
    for (const char* lockFolder : {"/var/lock", "/run/lock"})
        EXPECT_FALSE(fs::exists(fs::path(lockFolder) / ("LCK.." + device)));
}

INSTANTIATE_TEST_SUITE_P(Line, StopOnALine,
    testing::Combine(testing::Values(SIGINT, SIGTERM, SIGHUP),
        testing::Values(Moment::settlePause, Moment::stalledWrite, Moment::unansweredReadBack), testing::Bool()),
    [](const auto& info) {
        return (std::get<2>(info.param) ? "Second" : "") + signalName(std::get<0>(info.param))
            + momentName(std::get<1>(info.param));
    });

} // namespace
