#include "platform/process_end.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

void endProcess(int exitStatus)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitStatus);
}

} // namespace platform
