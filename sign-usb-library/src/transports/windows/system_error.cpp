/*
 * Turns a Windows error code into one line of English from the system's message table, with the
 * number appended in parentheses, or just "error N" when the system has no text for the code.
 */
#include "transports/windows/system_error.h"

#include <windows.h>

namespace betabrite {

std::string systemErrorText(unsigned long code)
{
    char* message = nullptr;
    const DWORD length
        = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = length > 0 && message != nullptr ? std::string(message, length) : std::string();
    LocalFree(message);
    // The system's messages end in ".\r\n"; a reason line is one line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // A message that spans several lines keeps its inner line breaks, so each one becomes a space
    // here.
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    const std::string number = "error " + std::to_string(code);
    return text.empty() ? number : text + " (" + number + ")";
}

} // namespace betabrite
