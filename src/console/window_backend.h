#pragma once

#include <functional>

#include "console/key_command.h"
#include "console/text_screen.h"

namespace console {

// Something the window tells its loop.
struct WindowEvent {
    enum class Kind {
        closeRequested, // the window's close button
        exposed,        // part of the window must be drawn again
        key,            // a key press, already read as a command
        sessionEnding,  // the user logs off or the machine shuts down (Windows)
    };
    Kind kind = Kind::exposed;
    KeyCommand key = KeyCommand::otherKey;
};

// The window system behind the report window: one window that shows the
// text screen, its events, and the bell's tone. One implementation per
// window system; the report window's loop and everything above it see only
// this. wake() and startBell() may be called from any thread; everything
// else from the window's own thread.
class WindowBackend {
public:
    WindowBackend() = default;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;
    virtual ~WindowBackend() = default;

    // True when a window opened now would be seen by a person (a display
    // server is reached, not an invisible stand-in). Asked once, first.
    virtual bool windowCanBeSeen() = 0;
    // Opens the fixed-size window, windowed, with this caption; false when
    // it cannot be opened.
    virtual bool open(const char* caption, int width, int height) = 0;
    // Draws every cell of the screen and shows the result.
    virtual void present(const TextScreen& screen) = 0;
    // Waits up to timeoutMs for the window's events and hands each one to
    // `handle` as it is taken, on this thread, then returns; also returns
    // when the time is up or wake() was called. A timeout of 0 only takes
    // events already waiting. Events are handed over rather than returned
    // because the window system may be waiting for the answer: Windows may
    // end the process as soon as its session-end message is answered, so
    // the loop must have acted on sessionEnding before `handle` returns.
    virtual void waitEvents(int timeoutMs, const std::function<void(const WindowEvent&)>& handle) = 0;
    // Ends a waitEvents() now or the next one at once. Safe from any thread.
    virtual void wake() = 0;
    // Full screen and back; stays as it is when the other mode cannot be had.
    virtual void toggleFullScreen() = 0;
    // Starts the bell's tone (783.99 Hz, 0.2 s) and returns at once; stays
    // silent where no sound device opens. Any thread.
    virtual void startBell() = 0;
};

// The window system's backend: on Linux the SDL module, loaded on first use;
// on Windows the Win32 window built into the program. nullptr when it cannot
// be had (its module is missing or broken). The same one on every call.
WindowBackend* windowBackend();

} // namespace console
