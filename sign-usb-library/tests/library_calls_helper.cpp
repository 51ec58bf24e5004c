// Runs open, write and close through the real library in a fresh process that has given
// up root's power to read any file, as an ordinary user would meet a locked device node.
// Exit status 0 when all three calls gave 0.0.
#include "sign_frames.h"
#include "sign_library.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void dropFilePermissionOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    for (int bit : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[0].effective &= ~(1u << bit);
        data[0].permitted &= ~(1u << bit);
    }
    syscall(SYS_capset, &header, data);
}

} // namespace

int main()
{
    // Before anything starts a thread: capabilities belong to each thread.
    dropFilePermissionOverride();
    SignLibrary library;
    float opened = library.open();
    float written = library.write(frames::memoryConfiguration());
    float closed = library.close();
    return opened == 0.0f && written == 0.0f && closed == 0.0f ? 0 : 1;
}
