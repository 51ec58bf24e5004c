#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "console/bell_tone.h"
#include "console/text_screen.h"
#include "console/window_backend.h"

namespace console {

// The report window on Windows: a plain Win32 window, drawn from the text
// screen through the same renderer and glyphs as the Linux window (a 32-bit
// top-down DIB, blitted with StretchDIBits), and the bell through waveOut.
// Its messages are read on the thread that opened it; wake() sets an event
// that thread's wait also watches.
class Win32Window final : public WindowBackend {
public:
    Win32Window();
    ~Win32Window() override;

    bool windowCanBeSeen() override { return true; }
    bool open(const char* caption, int width, int height) override;
    void present(const TextScreen& screen) override;
    void waitEvents(int timeoutMs, const std::function<void(const WindowEvent&)>& handle) override;
    void wake() override;
    void toggleFullScreen() override;
    void startBell() override { bell_.start(); }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void report(const WindowEvent& event);
    void dispatchWaitingMessages();
    void paint(HDC context);

    HWND window_ = nullptr;
    HANDLE wakeEvent_ = nullptr;
    // Set while waitEvents() runs; events that come outside it wait here.
    const std::function<void(const WindowEvent&)>* handler_ = nullptr;
    std::vector<WindowEvent> waiting_;
    std::vector<std::uint32_t> pixels_;
    bool shown_ = false;
    bool fullScreen_ = false;
    RECT windowedRect_{};
    LONG_PTR windowedStyle_ = 0;
    BellTone bell_;
};

} // namespace console
