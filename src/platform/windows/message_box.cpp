#include "platform/message_box.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring wideFromUtf8(const std::string& text)
{
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

} // namespace

bool showErrorBox(const std::string& caption, const std::string& text)
{
    // No owner window, OK only, above every other window until confirmed.
    const UINT style = MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND;
    return MessageBoxW(nullptr, wideFromUtf8(text).c_str(), wideFromUtf8(caption).c_str(), style) != 0;
}

// The box belongs to this process and goes with it; nothing to take down.
bool inErrorBoxChild() { return false; }

void closeErrorBoxFromSignalHandler() {}

} // namespace platform
