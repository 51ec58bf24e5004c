// Runs marqueon and the emulated sign side by side with their floor programs
// (benchmarks/floors) in one run, and prints each figure beside the floor's
// and their ratio, so the figures compare on any machine. Whole processes
// are measured: wall time, CPU (user + system) and peak resident memory from
// wait4(), or, for windows that stay up, CPU from the kernel's per-thread
// run times, thread count and resident memory while they wait.
//
//   paired_benchmark [--markdown] [SUITE...]
//       suites: headless windowed decode emulator-window terminal-face
//       report-idle serial-line (default: all); --markdown prints every
//       figure as a row of one table, each row named by its suite's title.
// The window suites start their own Xvfb.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "virtual_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Environment = std::map<std::string, std::optional<std::string>>;

struct Command {
    std::vector<std::string> arguments;
    Environment environment;
    std::string output = "/dev/null"; // where stdout and stderr go
};

struct Measure {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    int status = -1;
};

pid_t start(const Command& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : command.environment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        const int out = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        std::vector<char*> argv;
        for (const auto& argument : command.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

Measure finish(pid_t pid, Clock::time_point started)
{
    Measure measure;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measure.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    measure.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    measure.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return measure;
}

Measure runOnce(const Command& command)
{
    const auto started = Clock::now();
    return finish(start(command), started);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Record> double median(const std::vector<Record>& records, double Record::*field)
{
    std::vector<double> values;
    values.reserve(records.size());
    for (const auto& record : records)
        values.push_back(record.*field);
    return median(values);
}

bool markdown = false;
std::string currentTitle;

// A suite's heading: printed as it is, or kept to name the table rows below it.
[[gnu::format(printf, 1, 2)]] void printTitle(const char* format, ...)
{
    char title[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(title, sizeof title, format, arguments);
    va_end(arguments);
    currentTitle = title;
    if (!markdown)
        std::printf("%s\n", title);
}

void printRow(const char* what, double ours, double floor, const char* unit, const char* goal)
{
    const double ratio = floor > 0 ? ours / floor : 0.0;
    if (markdown)
        std::printf("| %s | %s | %.3f %s | %.3f %s | %.2fx | %s |\n", currentTitle.c_str(), what, ours, unit, floor,
            unit, ratio, goal);
    else
        std::printf("  %-34s %10.3f %-5s floor %10.3f %-5s ratio %5.2fx   goal %s\n", what, ours, unit, floor, unit,
            ratio, goal);
}

// Paired runs, alternating which goes first, medians of each measure.
void pairedProcesses(const char* title, const Command& ours, const Command& floor, int runs, const char* wallGoal,
    const char* cpuGoal, const char* memoryGoal)
{
    std::vector<double> wall[2], cpu[2], peak[2];
    int badStatus = 0;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            const Measure m = runOnce(which == 0 ? ours : floor);
            badStatus += m.status != 0;
            wall[which].push_back(m.wallSeconds * 1000);
            cpu[which].push_back(m.cpuSeconds * 1000);
            peak[which].push_back(m.peakMegabytes);
        }
    }
    printTitle("%s (medians of %d paired runs%s)", title, runs, badStatus ? ", SOME RUNS FAILED" : "");
    printRow("wall", median(wall[0]), median(wall[1]), "ms", wallGoal);
    printRow("CPU", median(cpu[0]), median(cpu[1]), "ms", cpuGoal);
    printRow("peak memory", median(peak[0]), median(peak[1]), "MB", memoryGoal);
}

fs::path binary(const char* name) { return fs::path(BENCHMARK_BIN_DIR) / name; }

Environment headlessEnvironment()
{
    return {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"LD_LIBRARY_PATH", TEST_SIGN_LIBRARY_FOLDER},
        {"TEST_SIGN_LOG", std::nullopt}};
}

void headless(int runs)
{
    const Environment environment = headlessEnvironment();
    pairedProcesses("headless run, marqueon Hello vs bare C sign client",
        Command{{binary("marqueon").string(), "Hello"}, environment},
        Command{{binary("bare_sign_client").string(), "Hello"}, environment}, runs, "<= 1.5x", "<= 1.5x", "<= 2.5x");
    // A long message: the cost of growing the text, frames and report lines.
    // One argument may hold at most 128 KiB, so 1 MiB comes as 16 words.
    Command ours{{binary("marqueon").string()}, environment};
    Command floor{{binary("bare_sign_client").string()}, environment};
    for (int word = 0; word < 16; ++word) {
        ours.arguments.emplace_back(64 * 1024 - 1, static_cast<char>('A' + word));
        floor.arguments.push_back(ours.arguments.back());
    }
    pairedProcesses("headless run with a 1 MB message", ours, floor, std::max(3, runs / 3), "-", "-", "-");
}

void windowed(int runs)
{
    window_test::VirtualDisplay display;
    Environment environment = headlessEnvironment();
    environment["DISPLAY"] = display.name();
    environment["SDL_AUDIODRIVER"] = "dummy";
    pairedProcesses("windowed run under Xvfb, marqueon Hello vs bare SDL window",
        Command{{binary("marqueon").string(), "Hello"}, environment},
        Command{{binary("bare_sdl_window").string()}, environment}, runs, "<= 1.1x", "-", "-");
}

// The bytes a busy sender streams: one memory configuration, then text
// frames of 1000 characters each, as marqueon builds them.
std::string senderStream(std::size_t bytes)
{
    std::string stream = std::string(5, '\0')
        + "\x01Z00\x02"
          "E$AAU07D0FFFF\x04";
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>('A' + i % 26);
    const std::string frame = std::string(5, '\0')
        + "\x01Z00\x02"
          "AA\x1B a\x1CZ40FFFF"
        + text + "\x04";
    while (stream.size() < bytes)
        stream += frame;
    return stream;
}

int connectTo(const fs::path& path)
{
    for (auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        close(fd);
    }
    return -1;
}

// CPU time of every thread of a process so far, from the scheduler's figures (ns).
double cpuSecondsOf(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        double ns = 0;
        if (stat >> ns)
            total += ns / 1e9;
    }
    return total;
}

struct Throughput {
    double wall = 0; // MB/s from connection to the reader's end
    double cpu = 0;  // MB per second of the reader's own CPU time, after it started
};

double cpuAfterEmptyConnection(const Command& reader, const fs::path& socketPath)
{
    const pid_t pid = start(reader);
    const int fd = connectTo(socketPath);
    const double before = cpuSecondsOf(pid);
    if (fd >= 0)
        close(fd);
    else
        kill(pid, SIGKILL);
    return std::max(0.0, finish(pid, Clock::now()).cpuSeconds - before);
}

// Starts the reading side, sends it the stream and waits until it has read
// everything and ended. On a busy machine the wall figure depends on what
// else runs; the CPU figure does not.
Throughput streamThrough(const Command& reader, const fs::path& socketPath, const std::string& stream)
{
    // What the reader spends after connecting when no bytes come (taking the
    // end of the connection and exiting) is no part of the reading rate.
    const double exitCpu = stream.empty() ? 0.0 : cpuAfterEmptyConnection(reader, socketPath);
    const pid_t pid = start(reader);
    const int fd = connectTo(socketPath);
    if (fd < 0) {
        kill(pid, SIGKILL);
        finish(pid, Clock::now());
        return {};
    }
    // Its start-up is not part of reading.
    const double cpuBefore = cpuSecondsOf(pid);
    const auto started = Clock::now();
    std::size_t sent = 0;
    while (sent < stream.size()) {
        const ssize_t count = write(fd, stream.data() + sent, stream.size() - sent);
        if (count <= 0)
            break;
        sent += static_cast<std::size_t>(count);
    }
    close(fd);
    const Measure measure = finish(pid, started);
    const double megabytes = static_cast<double>(sent) / 1e6;
    return Throughput{megabytes / measure.wallSeconds, megabytes / (measure.cpuSeconds - cpuBefore - exitCpu)};
}

fs::path scratchSocket(const char* name)
{
    return fs::temp_directory_path() / (std::string("marqueon-bench-") + std::to_string(getpid()) + "-" + name);
}

void decode(int runs)
{
    const std::string stream = senderStream(32u << 20);
    const fs::path path = scratchSocket("decode");
    const Command emulator{
        {binary("sign-emulator").string(), "--headless", "--socket", path.string(), "--exit-after", "1"}, {}};
    const Command reader{{binary("socket_reader").string(), path.string()}, {}};
    std::vector<Throughput> ours, floor;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(streamThrough(emulator, path, stream));
        floor.push_back(streamThrough(reader, path, stream));
    }
    printTitle("emulated sign decoding %zu MB of text frames, headless (medians of %d paired runs)",
        stream.size() >> 20, runs);
    printRow("MB per CPU second of reading", median(ours, &Throughput::cpu), median(floor, &Throughput::cpu), "MB/s",
        ">= 200 MB/s, ratio >= 0.04x");
    printRow("throughput, wall", median(ours, &Throughput::wall), median(floor, &Throughput::wall), "MB/s", "-");
}

long statusField(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return -1;
}

struct Idle {
    double cpuPercent = 0;
    long threads = 0;
    double residentMegabytes = 0;
};

Idle idleOf(pid_t pid, std::chrono::duration<double> span)
{
    const double before = cpuSecondsOf(pid);
    const auto started = Clock::now();
    std::this_thread::sleep_for(span);
    Idle idle;
    idle.cpuPercent
        = 100.0 * (cpuSecondsOf(pid) - before) / std::chrono::duration<double>(Clock::now() - started).count();
    idle.threads = statusField(pid, "Threads:");
    idle.residentMegabytes = static_cast<double>(statusField(pid, "VmRSS:")) / 1024.0;
    return idle;
}

void sendAll(const fs::path& path, const std::string& bytes)
{
    const int fd = connectTo(path);
    if (fd < 0)
        return;
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t count = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (count <= 0)
            break;
        sent += static_cast<std::size_t>(count);
    }
    close(fd);
}

std::string textFrame(char mode, const std::string& text)
{
    return std::string(5, '\0')
        + "\x01Z00\x02"
          "AA\x1B "
        + mode + "\x1CZ40FFFF" + text + "\x04";
}

// The window's CPU while it rotates `text` in file A, configured at the
// largest text file: the emulator's memory pool is made as large as a
// configuration may ask for.
double rotatingCpu(const fs::path& path, const Environment& environment, const std::string& text)
{
    const pid_t emulator = start(
        Command{{binary("sign-emulator").string(), "--socket", path.string(), "--memory-pool", "65535"}, environment});
    if (const int fd = connectTo(path); fd >= 0)
        close(fd); // the window is up once the socket answers
    std::this_thread::sleep_for(1s);
    sendAll(path,
        std::string(5, '\0')
            + "\x01Z00\x02"
              "E$AAUFFF0FFFF\x04"
            + textFrame('a', text));
    std::this_thread::sleep_for(1s);
    const double cpu = idleOf(emulator, 3s).cpuPercent;
    kill(emulator, SIGTERM);
    finish(emulator, Clock::now());
    return cpu;
}

// Drawing must cost the columns on the face, not the length of the message:
// an 80-character message rotating against one of about 64 KB, the most a
// text file holds with the mode and colour codes.
void rotatingLengths(int runs)
{
    window_test::VirtualDisplay display;
    const Environment environment{{"DISPLAY", display.name()}, {"WAYLAND_DISPLAY", std::nullopt}};
    const fs::path path = scratchSocket("lengths");
    const auto letters = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += static_cast<char>('A' + i % 26);
        return text;
    };
    std::vector<double> shortCpu, longCpu;
    for (int i = 0; i < runs; ++i) {
        shortCpu.push_back(rotatingCpu(path, environment, letters(80)));
        longCpu.push_back(rotatingCpu(path, environment, letters(0xFFF0 - 11)));
    }
    printTitle(
        "emulated sign window under Xvfb rotating a 64 KB message vs an 80-character one (medians of %d runs)", runs);
    printRow("CPU, rotating 64 KB vs 80 chars", median(longCpu), median(shortCpu), "%core", "<= 1.5x");
}

void emulatorWindow(int runs)
{
    window_test::VirtualDisplay display;
    Environment environment{{"DISPLAY", display.name()}, {"WAYLAND_DISPLAY", std::nullopt}};
    const fs::path path = scratchSocket("window");
    const auto span = 3s;
    std::vector<double> idleCpu, heldCpu, rotatingCpu, floorCpu, rss, floorRss, threads, floorThreads;
    for (int i = 0; i < runs; ++i) {
        const pid_t emulator
            = start(Command{{binary("sign-emulator").string(), "--socket", path.string()}, environment});
        if (const int fd = connectTo(path); fd >= 0)
            close(fd); // the window is up once the socket answers
        std::this_thread::sleep_for(1s);
        const Idle idle = idleOf(emulator, span);
        sendAll(path, textFrame('b', "HELLO"));
        std::this_thread::sleep_for(500ms);
        const Idle held = idleOf(emulator, span);
        sendAll(path, textFrame('a', "HELLO, WORLD: TEXT ROTATING ACROSS THE SIGN"));
        std::this_thread::sleep_for(500ms);
        const Idle rotating = idleOf(emulator, span);
        kill(emulator, SIGTERM);
        finish(emulator, Clock::now());

        const auto floorStarted = Clock::now();
        const pid_t floor = start(Command{{binary("bare_sdl_window").string(), "--idle", "30"}, environment});
        std::this_thread::sleep_for(1500ms);
        const Idle floorIdle = idleOf(floor, span);
        kill(floor, SIGKILL);
        finish(floor, floorStarted);

        idleCpu.push_back(idle.cpuPercent);
        heldCpu.push_back(held.cpuPercent);
        rotatingCpu.push_back(rotating.cpuPercent);
        floorCpu.push_back(floorIdle.cpuPercent);
        rss.push_back(std::max({idle.residentMegabytes, held.residentMegabytes, rotating.residentMegabytes}));
        floorRss.push_back(floorIdle.residentMegabytes);
        threads.push_back(static_cast<double>(std::max({idle.threads, held.threads, rotating.threads})));
        floorThreads.push_back(static_cast<double>(floorIdle.threads));
    }
    printTitle("emulated sign window under Xvfb vs bare SDL window polling every 16 ms (medians of %d runs)", runs);
    printRow("CPU, nothing shown", median(idleCpu), median(floorCpu), "%core", "< 1%");
    printRow("CPU, held message", median(heldCpu), median(floorCpu), "%core", "< 1%");
    printRow("CPU, rotating text", median(rotatingCpu), median(floorCpu), "%core", "< 3%");
    printRow("threads", median(threads), median(floorThreads), "", "1 drawing thread");
    printRow("resident memory", median(rss), median(floorRss), "MB", "< 20 MB");
    rotatingLengths(runs);

    // Decoding while the window is up, against the same emulator headless: a
    // stream long enough (about 0.2 s) that the drawing it costs at the frame
    // rate is measured, not the one picture drawn on the way out.
    const std::string stream = senderStream(64u << 20);
    std::vector<Throughput> withWindow, headlessRate;
    for (int i = 0; i < runs; ++i) {
        withWindow.push_back(streamThrough(
            Command{{binary("sign-emulator").string(), "--socket", path.string(), "--exit-after", "1"}, environment},
            path, stream));
        headlessRate.push_back(streamThrough(
            Command{
                {binary("sign-emulator").string(), "--headless", "--socket", path.string(), "--exit-after", "1"}, {}},
            path, stream));
    }
    printTitle("emulated sign decoding while its window is up vs headless (medians of %d paired runs)", runs);
    printRow("MB per CPU second of reading", median(withWindow, &Throughput::cpu),
        median(headlessRate, &Throughput::cpu), "MB/s", "ratio ~1: unaffected");
    printRow("throughput, wall", median(withWindow, &Throughput::wall), median(headlessRate, &Throughput::wall), "MB/s",
        "ratio ~1: unaffected");
}

// A pseudo-terminal whose output a thread reads and drops as fast as it
// comes, like a terminal window that keeps up; the program started on it has
// it as its controlling terminal.
class FastTerminal {
public:
    FastTerminal()
    {
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 30;
        if (openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0)
            return;
        reader_ = std::thread([fd = controller_] {
            char buffer[65536];
            while (read(fd, buffer, sizeof buffer) > 0) {}
        });
    }
    ~FastTerminal()
    {
        close(terminal_);
        close(controller_);
        if (reader_.joinable())
            reader_.join();
    }
    FastTerminal(const FastTerminal&) = delete;
    FastTerminal& operator=(const FastTerminal&) = delete;

    pid_t start(const std::vector<std::string>& arguments) const
    {
        const pid_t pid = fork();
        if (pid == 0) {
            setsid();
            ioctl(terminal_, TIOCSCTTY, 0);
            dup2(terminal_, 0);
            const int out = open("/dev/null", O_WRONLY);
            dup2(out, 1);
            dup2(out, 2);
            setenv("TERM", "xterm-256color", 1);
            setenv("COLORTERM", "truecolor", 1);
            std::vector<char*> argv;
            argv.reserve(arguments.size() + 1);
            for (const auto& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

private:
    int controller_ = -1;
    int terminal_ = -1;
    std::thread reader_;
};

void terminalFace(int runs)
{
    const fs::path path = scratchSocket("terminal");
    const auto span = 3s;
    std::vector<double> idleCpu, heldCpu, rotatingCpu, floorCpu, rss, floorRss;
    for (int i = 0; i < runs; ++i) {
        const auto started = Clock::now();
        pid_t emulator = -1;
        {
            const FastTerminal terminal;
            emulator = terminal.start({binary("sign-emulator").string(), "--terminal", "--socket", path.string()});
            if (const int fd = connectTo(path); fd >= 0)
                close(fd);
            std::this_thread::sleep_for(1s);
            const Idle idle = idleOf(emulator, span);
            sendAll(path, textFrame('b', "HELLO"));
            std::this_thread::sleep_for(500ms);
            const Idle held = idleOf(emulator, span);
            sendAll(path, textFrame('a', "HELLO, WORLD: TEXT ROTATING ACROSS THE SIGN"));
            std::this_thread::sleep_for(500ms);
            const Idle rotating = idleOf(emulator, span);
            kill(emulator, SIGTERM);
            finish(emulator, started);
            idleCpu.push_back(idle.cpuPercent);
            heldCpu.push_back(held.cpuPercent);
            rotatingCpu.push_back(rotating.cpuPercent);
            rss.push_back(std::max({idle.residentMegabytes, held.residentMegabytes, rotating.residentMegabytes}));
        }
        const FastTerminal terminal;
        const pid_t floor = terminal.start({binary("bare_terminal").string()});
        std::this_thread::sleep_for(1s);
        const Idle floorIdle = idleOf(floor, span);
        kill(floor, SIGKILL);
        finish(floor, Clock::now());
        floorCpu.push_back(floorIdle.cpuPercent);
        floorRss.push_back(floorIdle.residentMegabytes);
    }
    printTitle("emulated sign terminal face on a pseudo-terminal read as fast as it comes vs a bare program that "
               "draws the face once and polls every second (medians of %d runs)",
        runs);
    printRow("CPU, nothing shown", median(idleCpu), median(floorCpu), "%core", "< 1%");
    printRow("CPU, held message", median(heldCpu), median(floorCpu), "%core", "< 1%");
    printRow("CPU, rotating text", median(rotatingCpu), median(floorCpu), "%core", "-");
    printRow("resident memory", median(rss), median(floorRss), "MB", "< 20 MB");
}

void reportIdle(int runs)
{
    window_test::VirtualDisplay display;
    const fs::path folder = fs::temp_directory_path() / ("marqueon-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    Environment environment = headlessEnvironment();
    environment["DISPLAY"] = display.name();
    environment["SDL_AUDIODRIVER"] = "dummy";
    environment["TEST_SIGN_WRITE_DELAY_MS"] = "6000";
    const auto span = 4s;
    std::vector<double> ours, floor;
    for (int i = 0; i < runs; ++i) {
        const fs::path started = folder / "started.log";
        fs::remove(started);
        environment["TEST_SIGN_CALL_STARTED"] = started.string();
        const auto runStarted = Clock::now();
        const pid_t run = start(Command{{binary("marqueon").string(), "Hello"}, environment});
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline && !fs::exists(started);)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(500ms);
        ours.push_back(idleOf(run, span).cpuPercent);
        kill(run, SIGKILL);
        finish(run, runStarted);

        const pid_t bare = start(Command{{binary("bare_sdl_window").string(), "--idle", "30"}, environment});
        std::this_thread::sleep_for(1500ms);
        floor.push_back(idleOf(bare, span).cpuPercent);
        kill(bare, SIGKILL);
        finish(bare, Clock::now());
    }
    fs::remove_all(folder);
    printTitle("report window while a slow library call holds the run vs bare SDL window polling every 16 ms "
               "(medians of %d runs)",
        runs);
    printRow("CPU", median(ours), median(floor), "%core", "< 0.5%");
}

// Seconds a serial line needs for `bytes` at 9600 baud, 7E1: ten bits a character.
double lineSeconds(std::size_t bytes) { return static_cast<double>(bytes) * 10.0 / 9600.0; }

// A sign's answer to a read: 20 NULs, SOH, "000", STX, payload, ETX, four checksum digits, EOT.
std::size_t replyBytes(std::size_t payload) { return 20 + 5 + payload + 6; }

// The least time the two frames take to reach a sign on a 9600-baud 7E1 line and be read back
// (verify on): every byte out and back at the line's speed, plus the library's pauses (the
// settle time after the configuration, the gap before each later transmission), each pause
// from the end of the transmission before it, as on a real line.
double deliveryFloorSeconds(std::size_t messageLength)
{
    const std::size_t configuration = 24, configurationAnswer = replyBytes(13), read = 13;
    const std::size_t text = 24 + messageLength, textAnswer = replyBytes(text - 11);
    const double settle = 1.0, gap = 0.25;
    return lineSeconds(configuration) + settle + lineSeconds(read) + std::max(gap, lineSeconds(configurationAnswer))
        + lineSeconds(text) + gap + lineSeconds(read) + lineSeconds(textAnswer);
}

// Without verify: the least time a run takes when the sign holds its table already and the
// library keeps it (the table read, the second the library listens for every sign's answer to
// it, the text), and when the configuration is sent (the configuration, the settle time, the
// text).
double keptRunFloorSeconds(std::size_t messageLength)
{
    const std::size_t read = 13, tableAnswer = replyBytes(13), text = 24 + messageLength;
    const double answerWindow = 1.0;
    return lineSeconds(read) + std::max(answerWindow, lineSeconds(tableAnswer)) + lineSeconds(text);
}

double sentRunFloorSeconds(std::size_t messageLength)
{
    const std::size_t configuration = 24, text = 24 + messageLength;
    const double settle = 1.0;
    return lineSeconds(configuration) + settle + lineSeconds(text);
}

// Runs with BETABRITE_SIGN_KEEP_CONFIGURATION=1 against runs without it, in turn, so each kept
// run finds the table the run before it sent; the emulator's log says how many were sent.
void keptConfiguration(int runs, Environment environment, const fs::path& log)
{
    const std::size_t length = 5;
    const auto configurations = [&] {
        std::ifstream in(log);
        std::size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.starts_with("memory configured: file A");
        return count;
    };
    const std::size_t before = configurations();
    environment["BETABRITE_SIGN_VERIFY"] = std::nullopt;
    std::vector<double> kept, sent;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        for (const bool keep : {false, true}) {
            environment["BETABRITE_SIGN_KEEP_CONFIGURATION"] = keep ? std::optional<std::string>("1") : std::nullopt;
            const Measure m = runOnce(Command{{binary("marqueon").string(), std::string(length, 'K')}, environment});
            failed += m.status != 0;
            (keep ? kept : sent).push_back(m.wallSeconds * 1000);
        }
    }
    // Let the emulator log the last run before counting.
    std::this_thread::sleep_for(500ms);
    const bool keptAll = configurations() - before == static_cast<std::size_t>(runs);
    printTitle("delivery over the emulated 9600-baud 7E1 serial line, a %zu-character message, the memory "
               "configuration kept (BETABRITE_SIGN_KEEP_CONFIGURATION=1, the sign holds the table) or sent, vs the "
               "line's physical floor (medians of %d runs each%s%s)",
        length, runs, failed ? ", SOME RUNS FAILED" : "", keptAll ? "" : ", SOME KEPT RUNS CONFIGURED");
    printRow("wall, configuration kept", median(kept), keptRunFloorSeconds(length) * 1000, "ms", "<= 1.05x");
    printRow("wall, configuration sent", median(sent), sentRunFloorSeconds(length) * 1000, "ms", "<= 1.05x");
    printRow("wall, kept vs sent", median(kept), median(sent), "ms", "-");
}

void serialLine(int runs)
{
    const fs::path folder = fs::temp_directory_path() / ("marqueon-bench-line-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path tty = folder / "ttySign";
    const fs::path log = folder / "emulator.log";
    const pid_t emulator = start(Command{{binary("sign-emulator").string(), "--headless", "--socket",
                                             (folder / "sign.sock").string(), "--serial", tty.string()},
        {}, log.string()});
    for (auto deadline = Clock::now() + 10s; Clock::now() < deadline && !fs::exists(tty);)
        std::this_thread::sleep_for(10ms);
    Environment environment{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
        {"LD_LIBRARY_PATH", SIGN_LIBRARY_FOLDER}, {"BETABRITE_SIGN_SOCKET", std::nullopt},
        {"BETABRITE_SIGN_LINE", tty.string()}, {"BETABRITE_SIGN_VERIFY", "1"}, {"BETABRITE_SIGN_GAP_MS", std::nullopt},
        {"BETABRITE_SIGN_SETTLE_MS", std::nullopt}, {"BETABRITE_SIGN_LINE_SETTINGS", std::nullopt}};
    for (const std::size_t length : {std::size_t{5}, std::size_t{1000}}) {
        std::vector<double> wall;
        int failed = 0;
        for (int i = 0; i < runs; ++i) {
            const Measure m = runOnce(Command{{binary("marqueon").string(), std::string(length, 'M')}, environment});
            failed += m.status != 0;
            wall.push_back(m.wallSeconds * 1000);
        }
        printTitle("delivery over the emulated 9600-baud 7E1 serial line, verified by reading back, a %zu-character "
                   "message, vs the line's physical floor (medians of %d runs%s)",
            length, runs, failed ? ", SOME RUNS FAILED" : "");
        printRow("wall, whole run", median(wall), deliveryFloorSeconds(length) * 1000, "ms", "<= 1.05x");
    }
    keptConfiguration(runs, environment, log);
    kill(emulator, SIGTERM);
    finish(emulator, Clock::now());
    fs::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> suites(argv + 1, argv + argc);
    if (!suites.empty() && suites.front() == "--markdown") {
        markdown = true;
        suites.erase(suites.begin());
    }
    if (suites.empty())
        suites = {"headless", "windowed", "decode", "emulator-window", "terminal-face", "report-idle", "serial-line"};
    const std::map<std::string, std::function<void()>> known{
        {"headless", [] { headless(21); }},
        {"windowed", [] { windowed(21); }},
        {"decode", [] { decode(5); }},
        {"emulator-window", [] { emulatorWindow(3); }},
        {"terminal-face", [] { terminalFace(3); }},
        {"report-idle", [] { reportIdle(3); }},
        {"serial-line", [] { serialLine(5); }},
    };
    for (const auto& suite : suites) {
        const auto found = known.find(suite);
        if (found == known.end()) {
            std::fprintf(stderr, "unknown suite '%s'\n", suite.c_str());
            return 2;
        }
        found->second();
        std::fflush(stdout);
    }
    return 0;
}
