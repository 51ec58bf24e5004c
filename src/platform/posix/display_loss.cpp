#include "platform/display_loss.h"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Xlib's handler type, int (*)(Display*), without its headers: the library
// is reached at run time, only when the window system loaded it.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);

std::atomic<DisplayLostHandler> lostHandler{nullptr};
std::atomic<pid_t> handlingProcess{0};

extern "C" int onDisplayIoError(void*)
{
    const DisplayLostHandler handler = lostHandler.load();
    if (handler == nullptr || getpid() != handlingProcess.load()) {
        // What Xlib would have done.
        _exit(1);
    }
    handler();
    // Never back into Xlib, which would end the process.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

} // namespace

void handleDisplayLoss(DisplayLostHandler handler)
{
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return;
    }
    auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setHandler != nullptr) {
        lostHandler.store(handler);
        handlingProcess.store(getpid());
        setHandler(onDisplayIoError);
    }
    // Left loaded: the window system holds its own reference.
    dlclose(xlib);
}

} // namespace platform
