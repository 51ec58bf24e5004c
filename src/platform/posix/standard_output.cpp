#include "platform/standard_output.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// POSIX makes no difference between text and binary.
void makeStandardStreamsBinary() {}

bool standardOutputRedirected()
{
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0) {
        return false;
    }
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

} // namespace platform
