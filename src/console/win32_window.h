#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "console/text_screen.h"

namespace console {

// What a key press or a window message asks of the report window on Windows.
enum class Win32WindowEvent {
    closeRequested,   // the close button
    sessionEnding,    // log-off or shut-down (WM_ENDSESSION)
    breakRun,         // Break (Ctrl+Pause) or Ctrl+Scroll Lock
    pauseRun,         // Pause or Ctrl+Num Lock
    toggleFullScreen, // Alt+Enter
    otherKey,         // any other key but a modifier on its own
};

// The 640x400 report window as a plain Win32 window, drawn from the text
// screen through the same renderer and glyphs as the Linux window: a 32-bit
// top-down DIB, blitted with StretchDIBits.
class Win32Window {
public:
    using EventHandler = std::function<void(Win32WindowEvent)>;

    explicit Win32Window(EventHandler onEvent);
    ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Renders the screen into the window's picture and shows it; the first
    // draw shows the window.
    void draw(const TextScreen& screen);
    // Handles every message waiting for the window, calling the handler.
    void handleMessages();
    void toggleFullScreen();
    bool isOpen() const { return window_ != nullptr; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC context);

    HWND window_ = nullptr;
    EventHandler onEvent_;
    std::vector<std::uint32_t> pixels_;
    bool shown_ = false;
    bool fullScreen_ = false;
    RECT windowedRect_{};
    LONG_PTR windowedStyle_ = 0;
};

} // namespace console
