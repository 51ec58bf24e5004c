// Pings a window as a window manager does (a _NET_WM_PING client message)
// and waits for the answer, which the window's program sends to the root
// window when it reads the ping: by then it has read every event that came
// before it, such as the keys a test just pressed.
//
//   ping_window WINDOW_ID
//
// Exits 0 on the answer, 1 when none comes within 10 s, 2 on bad use.

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

bool isAnswer(const XEvent& event, Atom protocols, Atom ping, long stamp)
{
    return event.type == ClientMessage && event.xclient.message_type == protocols && event.xclient.format == 32
        && static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp;
}

// Reads events until the answer comes or the time is up.
bool waitForAnswer(Display* display, Atom protocols, Atom ping, long stamp)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (isAnswer(event, protocols, ping, stamp)) {
                return true;
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(left.count()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ping_window WINDOW_ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window, to whoever listens there.
    XSelectInput(display, root, SubstructureNotifyMask);
    // A stamp of this ping alone, so no other answer counts.
    const long stamp = static_cast<long>(getpid());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const bool answered = waitForAnswer(display, protocols, ping, stamp);
    XCloseDisplay(display);
    if (!answered) {
        std::fprintf(stderr, "no answer to the ping\n");
    }
    return answered ? 0 : 1;
}
