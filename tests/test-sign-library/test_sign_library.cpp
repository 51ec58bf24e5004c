// A stand-in for the sign's USB library, for tests of the real program through
// the real loader. It records every call, and each frame's bytes in hex, one
// line per call, to the file named by TEST_SIGN_LOG. Settings:
//   TEST_SIGN_OPEN_RESULT    what open returns: a number, "nan" or "-0.0" (default 1.0)
//   TEST_SIGN_OPEN_DELAY_MS  how long open takes
//   TEST_SIGN_WRITE_DELAY_MS how long each write takes
//   TEST_SIGN_WRITE_RESULTS  what the writes return in turn, comma-separated numbers,
//                            "nan" or "-0.0" (default, and past the list: the length)
//   TEST_SIGN_CLOSE_DELAY_MS how long each close takes
//   TEST_SIGN_CALL_STARTED   file that gets a line when a call starts ("open",
//                            "write", "close"), for a test that waits until the
//                            program is inside the library; on Linux also
//                            "signal during CALL" each time a signal handler of
//                            the program ran while the call waited (the call goes
//                            on, as a transfer would)
//   TEST_SIGN_CALL_RELEASE   (Linux) a FIFO: after its delay each call waits for
//                            one byte from it, up to 30 s, so a test holds the
//                            program inside a call until it lets it go on
//   TEST_SIGN_LOG_FOLDER     when set, open also records the current folder
// A build can leave out any one entry point (OMIT_OPEN, OMIT_CLOSE, OMIT_WRITE).
// The same source is the Windows betabriteusb.dll: there the entry points use
// the standard calling convention and are exported by their plain names.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
#define EXPORTED extern "C" __declspec(dllexport)
#define ENTRY_CALL __stdcall
#else
#define EXPORTED extern "C" __attribute__((visibility("default")))
#define ENTRY_CALL
#endif

namespace {

void addLine(const char* setting, const std::string& line)
{
    const char* path = std::getenv(setting);
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

void record(const std::string& line) { addLine("TEST_SIGN_LOG", line); }

long millisecondsFrom(const char* setting)
{
    const char* value = std::getenv(setting);
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

#if defined(_WIN32)

// The whole delay, however the program is interrupted meanwhile: a real
// transfer would take it.
void takeCall(const char* call, const char* delaySetting)
{
    addLine("TEST_SIGN_CALL_STARTED", call);
    const long milliseconds = millisecondsFrom(delaySetting);
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

#else

using Clock = std::chrono::steady_clock;

enum class Woken { timeUp, signalHandled, byteReady, writerGone };

// Sleeps until `until`, or until a byte can be read from `fifo` (if not -1),
// with the signals of `allowed` let in while it sleeps and only then.
Woken sleepLettingSignalsIn(Clock::time_point until, const sigset_t& allowed, int fifo)
{
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
    const long long nanoseconds = std::max<long long>(left.count(), 0);
    const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    pollfd watched{fifo, POLLIN, 0};
    const int ready = ppoll(fifo >= 0 ? &watched : nullptr, fifo >= 0 ? 1 : 0, &timeout, &allowed);
    if (ready < 0) {
        return errno == EINTR ? Woken::signalHandled : Woken::writerGone;
    }
    if (ready == 0) {
        return Woken::timeUp;
    }
    return (watched.revents & POLLIN) != 0 ? Woken::byteReady : Woken::writerGone;
}

void reportSignal(const char* call) { addLine("TEST_SIGN_CALL_STARTED", std::string("signal during ") + call); }

// One byte from the release FIFO, waited for up to 30 s.
void waitForRelease(const char* call, const sigset_t& allowed)
{
    const char* path = std::getenv("TEST_SIGN_CALL_RELEASE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    // Without blocking: the test holds the FIFO open for writing all along.
    const int fifo = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) {
        return;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (bool released = false; !released && Clock::now() < deadline;) {
        switch (sleepLettingSignalsIn(deadline, allowed, fifo)) {
        case Woken::signalHandled:
            reportSignal(call);
            break;
        case Woken::byteReady: {
            char byte = 0;
            released = read(fifo, &byte, 1) == 1;
            break;
        }
        case Woken::timeUp:
        case Woken::writerGone:
            released = true;
            break;
        }
    }
    close(fifo);
}

// The whole delay, however often a signal handler of the program runs
// meanwhile (a real transfer would take it), then the wait for the test's
// release. Signals stay blocked from the "started" line to the sleep, which
// lets them in atomically (ppoll): a handler that runs once the test has seen
// the call start always runs inside the call's sleep, and is reported.
void takeCall(const char* call, const char* delaySetting)
{
    sigset_t blocked;
    sigset_t allowed;
    sigfillset(&blocked);
    // Faults stay deliverable as ever.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) {
        sigdelset(&blocked, fault);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, &allowed);
    addLine("TEST_SIGN_CALL_STARTED", call);
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(millisecondsFrom(delaySetting), 0L));
    do {
        if (sleepLettingSignalsIn(until, allowed, -1) == Woken::signalHandled) {
            reportSignal(call);
        }
    } while (Clock::now() < until);
    waitForRelease(call, allowed);
    pthread_sigmask(SIG_SETMASK, &allowed, nullptr);
}

#endif

float resultFrom(const std::string& text)
{
    if (text == "nan") {
        return std::nanf("");
    }
    return std::strtof(text.c_str(), nullptr);
}

[[maybe_unused]] float openResult()
{
    const char* value = std::getenv("TEST_SIGN_OPEN_RESULT");
    if (value == nullptr) {
        return 1.0f;
    }
    return resultFrom(value);
}

// The n-th write's result (counting from 0), or the length when the list says nothing.
[[maybe_unused]] float writeResult(int writeNumber, std::int32_t length)
{
    const char* value = std::getenv("TEST_SIGN_WRITE_RESULTS");
    std::string list = value == nullptr ? "" : value;
    std::size_t start = 0;
    for (int skipped = 0; skipped < writeNumber && start != std::string::npos; ++skipped) {
        start = list.find(',', start);
        start = start == std::string::npos ? start : start + 1;
    }
    if (start == std::string::npos || start >= list.size()) {
        return static_cast<float>(length);
    }
    return resultFrom(list.substr(start, list.find(',', start) - start));
}

} // namespace

#ifndef OMIT_OPEN
EXPORTED float ENTRY_CALL USBBULK_Open()
{
    takeCall("open", "TEST_SIGN_OPEN_DELAY_MS");
    if (std::getenv("TEST_SIGN_LOG_FOLDER") != nullptr) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        if (!error) {
            record("folder " + folder.string());
        }
    }
    record("open");
    return openResult();
}
#endif

#ifndef OMIT_CLOSE
EXPORTED float ENTRY_CALL USBBULK_Close()
{
    takeCall("close", "TEST_SIGN_CLOSE_DELAY_MS");
    record("close");
    return 1.0f;
}
#endif

#ifndef OMIT_WRITE
EXPORTED float ENTRY_CALL USBBULK_Write(const char* bytes, std::int32_t length)
{
    takeCall("write", "TEST_SIGN_WRITE_DELAY_MS");
    std::string line = "write " + std::to_string(length) + " ";
    static const char hexDigits[] = "0123456789ABCDEF";
    for (std::int32_t index = 0; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        line.push_back(hexDigits[byte >> 4]);
        line.push_back(hexDigits[byte & 0x0F]);
    }
    record(line);
    static int writesBefore = 0;
    return writeResult(writesBefore++, length);
}
#endif
