// CPU used by the report window while the main sequence waits on a slow
// library call: the window loop alone, measured with getrusage over a few
// seconds of wall time on a private X server. Prints the figure.
//
//   window_idle_cpu [SECONDS]   (needs Xvfb; starts its own)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "console/window_console.h"
#include "virtual_display.h"

namespace {

RunRequests requests;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    window_test::VirtualDisplay display;
    setenv("DISPLAY", display.name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    if (!windowCanBeSeen()) {
        std::fprintf(stderr, "no window can be seen\n");
        return 1;
    }
    runInWindowConsole(requests, [seconds](ReportConsole& console) {
        const ByteString line(65, static_cast<std::uint8_t>('#'));
        for (int i = 0; i < 24; ++i) {
            console.writeLine(line);
        }
        // Let the window come up and settle, then measure a quiet wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu = cpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        std::printf("window loop while waiting: %.3f s CPU in %.3f s wall = %.2f%% of one core\n", cpu, wall,
            100.0 * cpu / wall);
        console.endRun(0);
    });
}
