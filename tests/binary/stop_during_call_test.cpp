// A stop signal lets the library call under way run to its end, also one that waits inside a
// system call a signal would break off (a library reading from its device): the program's
// handler has the system restart such a call, so the frame is not cut, and the run ends after
// the call with 128 + N. The library is a stand-in whose write waits on a FIFO of the test's
// (blocking_sign_library.cpp).

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "file_content.h"
#include "process.h"

namespace fs = std::filesystem;
using test_support::Process;
using test_support::ProcessOptions;
using test_support::ProcessResult;

namespace {

using Clock = std::chrono::steady_clock;

const std::string memoryFrameWrite = "write 24 0000000000015A3030024524414155303744304646464604";

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string firstWordOf(const fs::path& file)
{
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// Whether signal `signalNumber` still waits to be delivered to the process.
bool pending(pid_t pid, int signalNumber)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const unsigned long long bit = 1ULL << (signalNumber - 1);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Waits, up to ten seconds, for `done`.
bool within10s(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct SignalCase {
    const char* name;
    int signalNumber;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class StopDuringACall : public testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path()
            / ("marqueon-stop-" + std::to_string(getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::copy_file(MARQUEON_EXECUTABLE, root_ / "bin" / "marqueon");
        fs::copy_file(BLOCKING_SIGN_LIBRARY, root_ / "bin" / "libbetabriteusb.so");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_P(StopDuringACall, LetsACallWaitingInTheSystemFinish)
{
    const fs::path gate = root_ / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    ProcessOptions options;
    options.arguments = {(root_ / "bin" / "marqueon").string(), "Hello"};
    options.environment["DISPLAY"] = std::nullopt;
    options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    options.environment["LD_LIBRARY_PATH"] = std::nullopt;
    options.environment["LC_ALL"] = "C.UTF-8";
    options.environment["TEST_SIGN_LOG"] = (root_ / "calls.log").string();
    options.environment["TEST_SIGN_CALL_STARTED"] = (root_ / "started").string();
    // The first write opens the FIFO and waits there for the test to write to it.
    options.environment["TEST_SIGN_WRITE_WAITS_ON"] = gate.string();
    options.workingDirectory = fs::temp_directory_path().string();
    Process process(options);

    // Inside the write, blocked in its open of the FIFO (the system call's number, as /proc shows
    // it while the process waits in one).
    const fs::path syscall = "/proc/" + std::to_string(process.pid()) + "/syscall";
    const std::string openat = std::to_string(SYS_openat);
    ASSERT_TRUE(within10s([&] {
        return test_support::contentOf(root_ / "started").find("write") != std::string::npos
            && firstWordOf(syscall) == openat;
    })) << "the write never waited in its open";
    process.sendSignal(GetParam().signalNumber);
    // Once the signal is taken, the open has been broken off; only a restart brings it back.
    ASSERT_TRUE(within10s([&] { return !pending(process.pid(), GetParam().signalNumber); }));
    std::thread writer([&] {
        const int fd = open(gate.c_str(), O_WRONLY | O_CLOEXEC); // waits for the library's open
        if (fd >= 0) {
            EXPECT_EQ(write(fd, "g", 1), 1);
            close(fd);
        }
    });
    const ProcessResult result = process.wait();
    // Whatever happened, the writer's open ends now: here is a reader.
    const int reader = open(gate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0) {
        close(reader);
    }

    EXPECT_EQ(result.exitStatus, 128 + GetParam().signalNumber);
    const std::vector<std::string> expected = {"open", memoryFrameWrite};
    EXPECT_EQ(linesOf(test_support::contentOf(root_ / "calls.log")), expected)
        << "the call was cut short, or the run went on after it";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopDuringACall,
    testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"Interrupt", SIGINT}, SignalCase{"Hangup", SIGHUP}),
    [](const auto& info) { return info.param.name; });

} // namespace
