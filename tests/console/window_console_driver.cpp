// Runs the report window with a stand-in main sequence, for tests that look
// at the window itself: it prints the lines given on the command line (with
// \xHH escapes), then holds like a slow library call would, and ends with the
// given status (or the stop's, when one came meanwhile).
//
//   window_console_driver [--hold-ms N] [--release FIFO] [--hold-started FILE] [--status N] LINE...
//
// With --hold-started it creates FILE when the hold begins, so a test can stop
// the run inside its action rather than guess when it got there. With
// --release the hold ends as soon as a byte can be read from FIFO (a test
// that is done with the window lets the run go on), N milliseconds at most.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "console/window_console.h"
#include "platform/stop_signals.h"

namespace {

RunRequests requests;

ByteString unescape(const char* text)
{
    ByteString bytes;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '\\' && p[1] == 'x' && std::isxdigit(p[2]) && std::isxdigit(p[3])) {
            const char hex[3] = {p[2], p[3], '\0'};
            bytes.append(static_cast<std::uint8_t>(std::strtoul(hex, nullptr, 16)));
            p += 3;
        } else {
            bytes.append(static_cast<std::uint8_t>(*p));
        }
    }
    return bytes;
}

// The action: `milliseconds` long, or shorter when a byte comes through
// `release` (a signal meanwhile does not end it).
void hold(long milliseconds, const std::string& release)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const int fifo = release.empty() ? -1 : open(release.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) {
        std::this_thread::sleep_until(until);
        return;
    }
    for (;;) {
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            break;
        }
        pollfd readable{fifo, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready != 0) {
            // A byte, or the test gone: either way the action ends.
            char byte = 0;
            [[maybe_unused]] const auto taken = read(fifo, &byte, 1);
            break;
        }
    }
    close(fifo);
}

} // namespace

int main(int argc, char** argv)
{
    long holdMs = 0;
    int status = 0;
    std::string holdStarted;
    std::string release;
    std::vector<ByteString> lines;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold-ms") == 0 && i + 1 < argc) {
            holdMs = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--hold-started") == 0 && i + 1 < argc) {
            holdStarted = argv[++i];
        } else if (std::strcmp(argv[i], "--release") == 0 && i + 1 < argc) {
            release = argv[++i];
        } else if (std::strcmp(argv[i], "--status") == 0 && i + 1 < argc) {
            status = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
        } else {
            lines.push_back(unescape(argv[i]));
        }
    }

    platform::raiseStopOnSignals([](int signalNumber) { requests.raiseBySignal(signalNumber); });
    if (!windowCanBeSeen()) {
        std::fprintf(stderr, "no window can be seen here\n");
        return 3;
    }
    runInWindowConsole(requests, [&](ReportConsole& console) {
        for (const ByteString& line : lines) {
            console.writeLine(line);
            if (console.stopRequested()) {
                console.endRun(0);
            }
        }
        // One long action, then its check: a stop waits for the action's end.
        if (!holdStarted.empty()) {
            if (std::FILE* marker = std::fopen(holdStarted.c_str(), "w")) {
                std::fclose(marker);
            }
        }
        hold(holdMs, release);
        std::printf("action finished\n");
        if (console.stopRequested()) {
            console.endRun(0);
        }
        console.endRun(status);
    });
}
