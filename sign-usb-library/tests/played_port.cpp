/*
 * Stands in for the library's write and ioctl: write counts the bytes that reach the played
 * character device, took counts what the far end removed, and TIOCOUTQ on that device reports the
 * difference, or fails with the error set by failQueries. play zeroes every count before naming
 * the device, and stop ends the play. Any other descriptor or request goes on to the next
 * definition, found with dlsym(RTLD_NEXT).
 */
#include "played_port.h"

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace played_port {
namespace {

// Zero means no device is played, so isPlayed matches nothing.
std::atomic<dev_t> playedDevice{0};
std::atomic<long long> written{0};
std::atomic<long long> taken{0};
std::atomic<int> queryError{0};
std::atomic<int> queryCount{0};

bool isPlayed(int fd)
{
    const dev_t device = playedDevice.load();
    struct stat info {};
    return device != 0 && fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device;
}

} // namespace

void play(dev_t device)
{
    written = 0;
    taken = 0;
    queryError = 0;
    queryCount = 0;
    // The device is named only after the counts are zeroed, so a played descriptor never sees the
    // previous play's counts.
    playedDevice = device;
}

void stop() { playedDevice = 0; }

void took(std::size_t count) { taken += static_cast<long long>(count); }

void failQueries(int error) { queryError = error; }

int queries() { return queryCount.load(); }

} // namespace played_port

using namespace played_port;

// The C library's own parameter names are reserved ones.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* bytes, size_t count)
{
    using Real = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "write"));
    const ssize_t n = real(fd, bytes, count);
    if (n > 0 && isPlayed(fd))
        written += n;
    return n;
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    // Every request's third argument is taken as a pointer and passed on as one.
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == TIOCOUTQ && isPlayed(fd)) {
        ++queryCount;
        if (const int error = queryError.load(); error != 0) {
            errno = error;
            return -1;
        }
        *static_cast<int*>(argument) = static_cast<int>(written.load() - taken.load());
        return 0;
    }
    using Real = int (*)(int, unsigned long, ...);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, argument);
}
