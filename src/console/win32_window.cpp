/*
 * Shows the text screen in a plain Win32 window. The constructor registers the class and creates a
 * window whose client area is 640x400, passing `this` so the window procedure can route messages
 * to the object. draw() renders into an owned 640x400 pixel buffer, shows the window on its first
 * call and paints at once. paint() scales that buffer to the client area with StretchDIBits.
 * handle() turns close, session-end and key messages into Win32WindowEvent calls to the handler,
 * and handleMessages() must be called regularly to pump them.
 */
#include "console/win32_window.h"

#include "console/cga_palette.h"
#include "console/text_screen_renderer.h"

namespace console {

namespace {

constexpr const wchar_t* className = L"MarqueonReport";
constexpr const wchar_t* caption = L"Untitled";
// Without WS_THICKFRAME or WS_MAXIMIZEBOX the user cannot resize or maximise the window, so its
// size changes only through toggleFullScreen.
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

// The high bit of GetKeyState is set while the key is down.
bool keyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

} // namespace

// The buffer starts all zero and holds 640*400 = 256000 pixels.
Win32Window::Win32Window(EventHandler onEvent)
    : onEvent_(std::move(onEvent)), pixels_(static_cast<std::size_t>(screenPixelWidth * screenPixelHeight), 0)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);

    // The client area, not the whole window, is 640x400.
    RECT rect{0, 0, screenPixelWidth, screenPixelHeight};
    AdjustWindowRect(&rect, windowedStyle, FALSE);
    // `this` goes in as the creation parameter, and windowProcedure stores it at WM_NCCREATE.
    // window_ is set only when this call returns.
    window_ = CreateWindowExW(0, className, caption, windowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
        rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, this);
}

Win32Window::~Win32Window()
{
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent while CreateWindowExW is still running find window_ not yet set, so they fall
    // through to DefWindowProcW instead of reaching handle().
    if (self == nullptr || self->window_ != window) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        onEvent_(Win32WindowEvent::closeRequested);
        return 0;
    case WM_QUERYENDSESSION:
        // Returning TRUE lets the session end without delay.
        return TRUE;
    case WM_ENDSESSION:
        // A zero wParam means the end of the session was cancelled, so nothing is reported.
        if (wParam != FALSE) {
            onEvent_(Win32WindowEvent::sessionEnding);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paintInfo;
        HDC context = BeginPaint(window_, &paintInfo);
        paint(context);
        EndPaint(window_, &paintInfo);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // paint() covers every pixel
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const bool ctrl = keyHeld(VK_CONTROL);
        // Bit 29 of lParam, the context code, is set when Alt is held with the key.
        const bool alt = (lParam & (1L << 29)) != 0;
        switch (wParam) {
        case VK_CANCEL: // Ctrl+Pause arrives as Break
            onEvent_(Win32WindowEvent::breakRun);
            return 0;
        case VK_PAUSE:
            onEvent_(ctrl ? Win32WindowEvent::breakRun : Win32WindowEvent::pauseRun);
            return 0;
        case VK_SCROLL:
            onEvent_(ctrl ? Win32WindowEvent::breakRun : Win32WindowEvent::otherKey);
            return 0;
        case VK_NUMLOCK:
            onEvent_(ctrl ? Win32WindowEvent::pauseRun : Win32WindowEvent::otherKey);
            return 0;
        case VK_RETURN:
            onEvent_(alt ? Win32WindowEvent::toggleFullScreen : Win32WindowEvent::otherKey);
            return 0;
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
            // Held on the way to Ctrl+Scroll Lock and the like; not the key
            // that ends a pause.
            return 0;
        default:
            onEvent_(Win32WindowEvent::otherKey);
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
    // A 1920x1080 client area gives 1200 rows, too tall. The height becomes 1080 and the width
    // 1080*640/400 = 1728, centred with left = 96.
    int drawHeight = width * screenPixelHeight / screenPixelWidth;
    if (drawHeight > height) {
        drawHeight = height;
        drawWidth = height * screenPixelWidth / screenPixelHeight;
    }
    const int left = (width - drawWidth) / 2;
    const int top = (height - drawHeight) / 2;
    if (drawWidth != width || drawHeight != height) {
        const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // These are the top, bottom, left and right strips. A side with no gap gets an empty
        // rectangle, which fills nothing.
        const RECT bands[] = {{0, 0, width, top}, {0, top + drawHeight, width, height},
            {0, top, left, top + drawHeight}, {left + drawWidth, top, width, top + drawHeight}};
        for (const RECT& band : bands) {
            FillRect(context, &band, black);
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = screenPixelWidth;
    // A negative height makes the DIB top-down, matching the buffer's row order.
    info.bmiHeader.biHeight = -screenPixelHeight; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // COLORONCOLOR drops or repeats whole pixels, so the glyph edges are never blended.
    SetStretchBltMode(context, COLORONCOLOR);
    StretchDIBits(context, left, top, drawWidth, drawHeight, 0, 0, screenPixelWidth, screenPixelHeight, pixels_.data(),
        &info, DIB_RGB_COLORS, SRCCOPY);
}

void Win32Window::draw(const TextScreen& screen)
{
    if (window_ == nullptr) {
        return;
    }
    // The palette depends only on cgaPalette, so it is built once on the first draw.
    static const PixelPalette palette = dibPalette();
    // The buffer is tightly packed, so its pitch equals its width in pixels.
    renderTextScreen(screen, palette, pixels_.data(), screenPixelWidth);
    if (!shown_) {
        ShowWindow(window_, SW_SHOWNORMAL);
        shown_ = true;
    }
    // Painting here puts the frame on screen at once, without waiting for a WM_PAINT.
    if (HDC context = GetDC(window_)) {
        paint(context);
        ReleaseDC(window_, context);
    }
    // This clears any pending invalid region, so no WM_PAINT follows that would repaint the same
    // picture.
    ValidateRect(window_, nullptr);
}

void Win32Window::handleMessages()
{
    MSG message;
    // PeekMessageW never blocks, so this returns as soon as the queue is empty.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Window::toggleFullScreen()
{
    if (!fullScreen_) {
        // The whole monitor the window is on, without frame or caption.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor) == 0) {
            return;
        }
        // The windowed rectangle and style are saved before the change, and the else branch
        // restores them.
        GetWindowRect(window_, &windowedRect_);
        windowedStyle_ = GetWindowLongPtrW(window_, GWL_STYLE);
        // WS_POPUP removes the caption and frame, so the window can cover the whole monitor.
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
    // FALSE skips erasing the background. The next WM_PAINT rescales the picture to the new client
    // size.
    InvalidateRect(window_, nullptr, FALSE);
}

} // namespace console
