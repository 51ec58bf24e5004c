#include "platform/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Something harmless at `fd`: the null device, or failing that (a bare
// chroot) a pipe with no reader for output and no writer for input.
void fill(int fd)
{
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) {
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        const int kept = fd == STDIN_FILENO ? ends[0] : ends[1];
        close(fd == STDIN_FILENO ? ends[1] : ends[0]);
        opened = kept;
    }
    if (opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
}

} // namespace

void openClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!isOpen(fd)) {
            fill(fd);
        }
    }
}

} // namespace platform
