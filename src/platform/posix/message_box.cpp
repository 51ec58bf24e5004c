#include "platform/message_box.h"

#include "platform/display_named.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The SDL 1.2 API has no message box; its compatibility layer runs on SDL2,
// whose simple message box is a real modal dialog. It is reached at run time
// so the 1.2 and 2.0 APIs never meet at link time.
using ShowSimpleMessageBox = int (*)(std::uint32_t flags, const char* title, const char* message, void* window);
constexpr std::uint32_t errorBoxFlag = 0x10;

// The thread waiting on a box, 0 while none is shown.
std::atomic<long> boxThread{0};
// The process showing it, for the box's own child process to check.
std::atomic<pid_t> boxParent{0};

// Runs in every child forked while a box is being shown: the toolkit draws
// the box in one. A stop that ends this process kills the children it can
// see, but one forked at that very moment is not listed yet: it dies with its
// parent instead, and if the parent is already gone, it goes at once.
// The child ignores stop signals: Ctrl+C reaches the whole process group, and
// a box that ended on it first would return to its caller as if confirmed,
// before this process has even seen its own stop. This process's handler
// takes the box down instead. Ignored stays ignored should the child run
// another program to draw the box.
extern "C" void boxChildStarted()
{
    if (boxThread.load() == 0) {
        return;
    }
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        signal(signalNumber, SIG_IGN);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != boxParent.load()) {
        _exit(1);
    }
}

// Writes "/proc/self/task/<thread>/children" without allocating.
void childrenListPath(long thread, char (&path)[64])
{
    const char prefix[] = "/proc/self/task/";
    const char suffix[] = "/children";
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + thread % 10);
        thread /= 10;
    } while (thread > 0);
    std::size_t at = 0;
    for (const char* c = prefix; *c != '\0'; ++c) {
        path[at++] = *c;
    }
    while (count > 0) {
        path[at++] = digits[--count];
    }
    for (const char* c = suffix; *c != '\0'; ++c) {
        path[at++] = *c;
    }
    path[at] = '\0';
}

} // namespace

bool showErrorBox(const std::string& caption, const std::string& text)
{
    if (!displayNamed()) {
        return false;
    }
    void* toolkit = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (toolkit == nullptr) {
        return false;
    }
    auto show = reinterpret_cast<ShowSimpleMessageBox>(dlsym(toolkit, "SDL_ShowSimpleMessageBox"));
    if (show == nullptr) {
        return false;
    }
    static const bool childWatched = pthread_atfork(nullptr, nullptr, boxChildStarted) == 0;
    static_cast<void>(childWatched);
    boxParent.store(getpid());
    boxThread.store(static_cast<long>(syscall(SYS_gettid)));
    const bool shown = show(errorBoxFlag, caption.c_str(), text.c_str(), nullptr) == 0;
    boxThread.store(0);
    return shown;
}

bool inErrorBoxChild() { return boxThread.load() != 0 && getpid() != boxParent.load(); }

void closeErrorBoxFromSignalHandler()
{
    // Only open, read, kill and close here: all safe in a signal handler.
    const long thread = boxThread.load();
    if (thread == 0) {
        return;
    }
    char path[64];
    childrenListPath(thread, path);
    const int list = open(path, O_RDONLY | O_CLOEXEC);
    if (list < 0) {
        return;
    }
    char buffer[512];
    const ssize_t length = read(list, buffer, sizeof buffer);
    close(list);
    long child = 0;
    for (ssize_t index = 0; index < length; ++index) {
        if (buffer[index] >= '0' && buffer[index] <= '9') {
            child = child * 10 + (buffer[index] - '0');
        } else if (child != 0) {
            kill(static_cast<pid_t>(child), SIGKILL);
            child = 0;
        }
    }
    if (child != 0) {
        kill(static_cast<pid_t>(child), SIGKILL);
    }
}

} // namespace platform
