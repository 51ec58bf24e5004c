#include "console/windows/window_backend.h"

#include <string>

#include "console/cga_palette.h"
#include "console/text_screen_renderer.h"

namespace console {

namespace {

constexpr const wchar_t* className = L"MarqueonReport";
constexpr DWORD windowedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// A 32-bit DIB pixel is blue, green, red, unused in memory: 0x00RRGGBB.
PixelPalette dibPalette()
{
    PixelPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = (static_cast<std::uint32_t>(cgaPalette[i].red) << 16)
            | (static_cast<std::uint32_t>(cgaPalette[i].green) << 8) | cgaPalette[i].blue;
    }
    return palette;
}

bool keyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

std::wstring wideFromAnsi(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

WindowEvent keyEvent(KeyCommand command) { return WindowEvent{WindowEvent::Kind::key, command}; }

} // namespace

Win32Window::Win32Window()
    // Auto-reset: a wait that sees it clears it, and a wake() before the
    // wait still ends the next one.
    : wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      pixels_(static_cast<std::size_t>(screenPixelWidth * screenPixelHeight), 0)
{
}

Win32Window::~Win32Window()
{
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    if (wakeEvent_ != nullptr) {
        CloseHandle(wakeEvent_);
    }
}

bool Win32Window::open(const char* caption, int width, int height)
{
    if (window_ != nullptr) {
        return true;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);

    // The client area, not the whole window, is 640x400.
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, windowedStyle, FALSE);
    window_ = CreateWindowExW(0, className, wideFromAnsi(caption).c_str(), windowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
        rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, this);
    return window_ != nullptr;
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->window_ != window) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

void Win32Window::report(const WindowEvent& event)
{
    if (handler_ != nullptr) {
        (*handler_)(event);
    } else {
        waiting_.push_back(event);
    }
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        report(WindowEvent{WindowEvent::Kind::closeRequested});
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The system ends the process once this is answered, so the loop
        // acts on it before this returns.
        if (wParam != FALSE) {
            report(WindowEvent{WindowEvent::Kind::sessionEnding});
        }
        return 0;
    case WM_PAINT: {
        // The picture last presented goes up at once; the loop draws anew.
        PAINTSTRUCT paintInfo;
        HDC context = BeginPaint(window_, &paintInfo);
        paint(context);
        EndPaint(window_, &paintInfo);
        report(WindowEvent{WindowEvent::Kind::exposed});
        return 0;
    }
    case WM_SIZE:
        report(WindowEvent{WindowEvent::Kind::exposed});
        return 0;
    case WM_ERASEBKGND:
        return 1; // paint() covers every pixel
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const bool ctrl = keyHeld(VK_CONTROL);
        const bool alt = (lParam & (1L << 29)) != 0;
        switch (wParam) {
        case VK_CANCEL: // Ctrl+Pause arrives as Break
            report(keyEvent(KeyCommand::breakRun));
            return 0;
        case VK_PAUSE:
            report(keyEvent(ctrl ? KeyCommand::breakRun : KeyCommand::pauseRun));
            return 0;
        case VK_SCROLL:
            report(keyEvent(ctrl ? KeyCommand::breakRun : KeyCommand::otherKey));
            return 0;
        case VK_NUMLOCK:
            report(keyEvent(ctrl ? KeyCommand::pauseRun : KeyCommand::otherKey));
            return 0;
        case VK_RETURN:
            report(keyEvent(alt ? KeyCommand::toggleFullScreen : KeyCommand::otherKey));
            return 0;
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
            // Held on the way to Ctrl+Scroll Lock and the like; not the key
            // that ends a pause.
            report(keyEvent(KeyCommand::modifierOnly));
            return 0;
        default:
            report(keyEvent(KeyCommand::otherKey));
            return 0;
        }
    }
    case WM_SYSCHAR:
        return 0; // no beep for Alt+Enter
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void Win32Window::paint(HDC context)
{
    RECT client;
    GetClientRect(window_, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // Scaled to the client area with the 640:400 shape kept; the bands
    // beside it are black.
    int drawWidth = width;
    int drawHeight = width * screenPixelHeight / screenPixelWidth;
    if (drawHeight > height) {
        drawHeight = height;
        drawWidth = height * screenPixelWidth / screenPixelHeight;
    }
    const int left = (width - drawWidth) / 2;
    const int top = (height - drawHeight) / 2;
    if (drawWidth != width || drawHeight != height) {
        const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        const RECT bands[] = {{0, 0, width, top}, {0, top + drawHeight, width, height},
            {0, top, left, top + drawHeight}, {left + drawWidth, top, width, top + drawHeight}};
        for (const RECT& band : bands) {
            FillRect(context, &band, black);
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = screenPixelWidth;
    info.bmiHeader.biHeight = -screenPixelHeight; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(context, COLORONCOLOR);
    StretchDIBits(context, left, top, drawWidth, drawHeight, 0, 0, screenPixelWidth, screenPixelHeight, pixels_.data(),
        &info, DIB_RGB_COLORS, SRCCOPY);
}

void Win32Window::present(const TextScreen& screen)
{
    if (window_ == nullptr) {
        return;
    }
    static const PixelPalette palette = dibPalette();
    renderTextScreen(screen, palette, pixels_.data(), screenPixelWidth);
    if (!shown_) {
        ShowWindow(window_, SW_SHOWNORMAL);
        shown_ = true;
    }
    if (HDC context = GetDC(window_)) {
        paint(context);
        ReleaseDC(window_, context);
    }
    ValidateRect(window_, nullptr);
}

void Win32Window::dispatchWaitingMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Window::waitEvents(int timeoutMs, const std::function<void(const WindowEvent&)>& handle)
{
    handler_ = &handle;
    // What came while no wait was under way (a resize while going full
    // screen) is handed over first.
    std::vector<WindowEvent> earlier;
    earlier.swap(waiting_);
    for (const WindowEvent& event : earlier) {
        handle(event);
    }
    // Messages seen by an earlier call but not yet taken count as input too,
    // so a key already queued never waits out the timeout.
    MsgWaitForMultipleObjectsEx(
        1, &wakeEvent_, earlier.empty() ? static_cast<DWORD>(timeoutMs) : 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    dispatchWaitingMessages();
    handler_ = nullptr;
}

void Win32Window::wake()
{
    if (wakeEvent_ != nullptr) {
        SetEvent(wakeEvent_);
    }
}

void Win32Window::toggleFullScreen()
{
    if (window_ == nullptr) {
        return;
    }
    if (!fullScreen_) {
        // The whole monitor the window is on, without frame or caption.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor) == 0) {
            return;
        }
        GetWindowRect(window_, &windowedRect_);
        windowedStyle_ = GetWindowLongPtrW(window_, GWL_STYLE);
        SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
            SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        fullScreen_ = true;
    } else {
        SetWindowLongPtrW(window_, GWL_STYLE, windowedStyle_);
        SetWindowPos(window_, nullptr, windowedRect_.left, windowedRect_.top, windowedRect_.right - windowedRect_.left,
            windowedRect_.bottom - windowedRect_.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_SHOWWINDOW);
        fullScreen_ = false;
    }
    InvalidateRect(window_, nullptr, FALSE);
}

WindowBackend* windowBackend()
{
    // Never destroyed: the process ends with the window still up, and the
    // window belongs to the thread that opened it.
    static Win32Window* const window = new Win32Window();
    return window;
}

} // namespace console
