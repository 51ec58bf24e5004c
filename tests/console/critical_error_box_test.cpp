// A missing sign library on a desktop: a real message box, above the empty
// report window, that holds the program until it is confirmed.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pthread.h>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "process.h"
#include "virtual_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Process;
using test_support::ProcessOptions;
using window_test::VirtualDisplay;

namespace {

// Top-level windows by caption, topmost first, as xwininfo lists them.
std::vector<std::pair<std::string, std::string>> topLevelWindows(const VirtualDisplay& display)
{
    const auto listing = display.run({"xwininfo", "-root", "-children"});
    std::vector<std::pair<std::string, std::string>> windows;
    const std::regex line(R"((0x[0-9a-f]+) \"([^\"]*)\")");
    for (std::sregex_iterator match(listing.out.begin(), listing.out.end(), line), end; match != end; ++match) {
        windows.emplace_back((*match)[2], (*match)[1]);
    }
    return windows;
}

struct BoxCase {
    const char* name;
    const char* library; // nullptr: none at all
    const char* text;
};

void PrintTo(const BoxCase& box, std::ostream* out) { *out << box.name; }

class CriticalErrorBox : public testing::TestWithParam<BoxCase> {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("critical-box-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(MARQUEON_EXECUTABLE, folder_ / "marqueon");
        // The program's window module goes where the program is, as installed.
        fs::copy_file(WINDOW_MODULE, folder_ / fs::path(WINDOW_MODULE).filename());
        if (GetParam().library != nullptr) {
            fs::copy_file(fs::path(TEST_SIGN_LIBRARIES) / GetParam().library / "libbetabriteusb.so",
                folder_ / "libbetabriteusb.so");
        }
    }
    void TearDown() override { fs::remove_all(folder_); }

    ProcessOptions options(const VirtualDisplay& display) const
    {
        ProcessOptions options;
        options.arguments = {(folder_ / "marqueon").string(), "Hello"};
        options.environment["DISPLAY"] = display.name();
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;
        options.environment["LD_LIBRARY_PATH"] = std::nullopt;
        options.environment["SDL_AUDIODRIVER"] = "dummy";
        options.timeout = 30s;
        return options;
    }

    // The box's window id, once it shows; empty if it never does.
    static std::string waitForBox(const VirtualDisplay& display)
    {
        for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(50ms);
            for (const auto& [caption, id] : topLevelWindows(display)) {
                if (caption == "Critical Error") {
                    return id;
                }
            }
        }
        return {};
    }

    fs::path folder_;
};

TEST_P(CriticalErrorBox, ShowsAboveTheReportWindowAndWaitsForOk)
{
    VirtualDisplay display;
    Process marqueon(options(display));
    const std::string box = waitForBox(display);
    ASSERT_FALSE(box.empty()) << "no box captioned \"Critical Error\"";

    // It waits for the user: still there a while later, and on top.
    std::this_thread::sleep_for(500ms);
    const auto windows = topLevelWindows(display);
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().first, "Critical Error");

    display.run({"xdotool", "windowfocus", "--sync", box, "key", "Return"});
    const auto result = marqueon.wait();
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    // The message as the box shows it, then the line that says what to do.
    const std::string first = std::string("Critical Error: ") + GetParam().text + "\n";
    EXPECT_EQ(result.err.substr(0, first.size()), first);
    EXPECT_EQ(result.err.substr(first.size(), 10), "marqueon: ");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
}

// A caller's stop does not wait for somebody to click OK; neither does a
// terminal that goes away (SIGHUP).
TEST_P(CriticalErrorBox, StopSignalEndsTheWaitAtOnce)
{
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP");
        VirtualDisplay display;
        Process marqueon(options(display));
        ASSERT_FALSE(waitForBox(display).empty());
        marqueon.sendSignal(signalNumber);
        const auto result = marqueon.wait();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 128 + signalNumber);
        EXPECT_EQ(result.out, "");
        // The box goes with the program, not left behind on the screen.
        auto boxShown = [&display] {
            for (const auto& window : topLevelWindows(display)) {
                if (window.first == "Critical Error") {
                    return true;
                }
            }
            return false;
        };
        for (auto deadline = std::chrono::steady_clock::now() + 3s;
             boxShown() && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_FALSE(boxShown());
    }
}

// The children of this test process, over all its threads.
std::set<pid_t> childrenOfThisProcess()
{
    std::set<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return children;
    }
    while (const dirent* task = readdir(tasks)) {
        std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t child = 0; list >> child;) {
            children.insert(child);
        }
    }
    closedir(tasks);
    return children;
}

// Reaps what ended and waits until only the children of before are left:
// true when that happens, false when some process outlived the program (a
// box left on screen, which this process adopted as the subreaper).
bool onlyChildrenOfBefore(const std::set<pid_t>& before)
{
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
        std::set<pid_t> left = childrenOfThisProcess();
        for (const pid_t child : before) {
            left.erase(child);
        }
        if (left.empty()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    for (const pid_t child : childrenOfThisProcess()) {
        if (before.count(child) == 0) {
            kill(child, SIGKILL);
        }
    }
    return false;
}

// Two busy threads, each on a CPU of its own, for as long as it lives; a
// program started through startOnLoadedCpus runs on those two CPUs alone, so
// its start-up and its stop race each other with no core to spare, while the
// rest of the machine (the tests running beside this one) is left alone.
class Load {
public:
    Load()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        CPU_ZERO(&loaded_);
        std::vector<int> cpus;
        for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                cpus.push_back(cpu);
                CPU_SET(cpu, &loaded_);
            }
        }
        if (cpus.size() == 1) {
            cpus.push_back(cpus.front());
        }
        for (const int cpu : cpus) {
            threads_.emplace_back([this, cpu] {
                cpu_set_t own;
                CPU_ZERO(&own);
                CPU_SET(cpu, &own);
                pthread_setaffinity_np(pthread_self(), sizeof own, &own);
                unsigned long spins = 0;
                while (!done_.load(std::memory_order_relaxed)) {
                    ++spins;
                }
                sink_ += spins;
            });
        }
    }
    ~Load()
    {
        done_.store(true);
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    // Calls `start` with this thread on the loaded CPUs, so that the
    // process it starts inherits them, then puts this thread back.
    void startOnLoadedCpus(const std::function<void()>& start) const
    {
        cpu_set_t before;
        CPU_ZERO(&before);
        pthread_getaffinity_np(pthread_self(), sizeof before, &before);
        pthread_setaffinity_np(pthread_self(), sizeof loaded_, &loaded_);
        start();
        pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    }

private:
    cpu_set_t loaded_{};
    std::atomic<bool> done_{false};
    std::atomic<unsigned long> sink_{0};
    std::vector<std::thread> threads_;
};

// A stop at any moment of start-up, up to and while the box waits, ends the
// program at once: the signal is sent after a delay that walks through the
// first tens of milliseconds, then once the report window is up and once the
// box is, to the program alone (kill) or to its process group (as Ctrl+C
// at a terminal), with and without load on the program's CPUs. Before the program's handler is in
// place the signal's default action ends it, which is also at once. Nothing
// it started may outlive it: this process adopts orphans and looks.
TEST_P(CriticalErrorBox, StopAtAnyMomentOfStartUpEndsAtOnce)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    VirtualDisplay display;
    const std::set<pid_t> before = childrenOfThisProcess();
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    int round = 0;
    std::optional<Load> load;
    auto stopOnce = [&](const std::function<void(Process&)>& waitBeforeStop) {
        const int signalNumber = signals[round % 3];
        const bool toGroup = round % 2 == 1;
        ++round;
        ProcessOptions runOptions = options(display);
        runOptions.timeout = 15s;
        std::optional<Process> started;
        if (load) {
            load->startOnLoadedCpus([&] { started.emplace(runOptions); });
        } else {
            started.emplace(runOptions);
        }
        Process& marqueon = *started;
        waitBeforeStop(marqueon);
        if (toGroup) {
            ASSERT_EQ(kill(-marqueon.pid(), signalNumber), 0);
        } else {
            marqueon.sendSignal(signalNumber);
        }
        const auto result = marqueon.wait();
        EXPECT_FALSE(result.timedOut) << "the program waited on after signal " << signalNumber << ": " << result.err;
        const bool endedByStatus = result.termSignal == 0 && result.exitStatus == 128 + signalNumber;
        const bool killedBeforeHandler = result.termSignal == signalNumber;
        EXPECT_TRUE(endedByStatus || killedBeforeHandler)
            << "signal " << signalNumber << ": exit status " << result.exitStatus << ", killed by " << result.termSignal
            << "\n"
            << result.err;
        EXPECT_TRUE(onlyChildrenOfBefore(before)) << "a process of the program outlived it (the box?)";
    };
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "under load" : "idle machine");
        if (loaded) {
            load.emplace();
        }
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE("after " + std::to_string(step * step * 100) + " us");
            stopOnce([step](Process&) { std::this_thread::sleep_for(std::chrono::microseconds(step * step * 100)); });
        }
        stopOnce([&display](Process&) { display.waitForReportWindow(); });
        stopOnce([&display](Process&) { waitForBox(display); });
    }
    load.reset();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The processes a program started, over all its threads.
std::set<pid_t> childrenOf(pid_t parent)
{
    std::set<pid_t> children;
    const fs::path tasks = fs::path("/proc") / std::to_string(parent) / "task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;) {
            children.insert(child);
        }
    }
    return children;
}

// Ctrl+C at a terminal goes to the whole process group: to the program and
// to the process that draws its box. Which of the two acts on it first is up
// to the scheduler; here the box's process gets it first and has all the time
// it wants before the program gets its own. The stop still wins: the status
// is the signal's, never the critical error's, and the box goes with the
// program.
TEST_P(CriticalErrorBox, StopThatReachesTheBoxFirstStillEndsWithTheStopsStatus)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signalNumber));
        VirtualDisplay display;
        const std::set<pid_t> before = childrenOfThisProcess();
        Process marqueon(options(display));
        ASSERT_FALSE(waitForBox(display).empty());
        const std::set<pid_t> box = childrenOf(marqueon.pid());
        ASSERT_FALSE(box.empty()) << "the box is drawn in a process of its own";
        for (const pid_t child : box) {
            kill(child, signalNumber);
        }
        // Time for the box's end to reach the program, if it ends: the
        // program is not reaped here, so the signal below still finds it.
        siginfo_t ended{};
        for (auto deadline = std::chrono::steady_clock::now() + 1s; std::chrono::steady_clock::now() < deadline;) {
            ended.si_pid = 0;
            if (waitid(P_PID, static_cast<id_t>(marqueon.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) == 0
                && ended.si_pid != 0) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        marqueon.sendSignal(signalNumber);
        const auto result = marqueon.wait();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.termSignal, 0);
        EXPECT_EQ(result.exitStatus, 128 + signalNumber) << result.err;
        EXPECT_TRUE(onlyChildrenOfBefore(before)) << "the box's process outlived the program";
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

INSTANTIATE_TEST_SUITE_P(Errors, CriticalErrorBox,
    testing::Values(BoxCase{"NoLibrary", nullptr, "Cannot find dynamic library file"},
        BoxCase{"NoWrite", "without_write", "Sub/Function does not exist in dynamic library"}),
    [](const auto& info) { return info.param.name; });

} // namespace
