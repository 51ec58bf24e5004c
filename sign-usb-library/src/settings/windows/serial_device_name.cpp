#include "settings/serial_device_name.h"

#include <cctype>

namespace betabrite {
namespace {

bool isPortNumber(std::string_view digits)
{
    // A leading zero or more than three digits is refused before converting, so "COM0", "COM01"
    // and "COM1000" fail and the value stays below 1000; "256" fails at the final check.
    if (digits.empty() || digits.size() > 3 || digits.front() == '0')
        return false;
    unsigned value = 0;
    for (const char c : digits) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 255;
}

} // namespace

// COM1 to COM255 in any case, or a device in the \\.\ namespace (\\.\COM12, an adapter's own name).
bool isSerialDeviceName(std::string_view text)
{
    constexpr std::string_view deviceSpace = "\\\\.\\";
    if (text.starts_with(deviceSpace)) {
        const std::string_view name = text.substr(deviceSpace.size());
        // "\\.\COM12" passes, but "\\.\" alone or "\\.\a\b" fails.
        return !name.empty() && name.find_first_of("\\/") == std::string_view::npos;
    }
    return text.size() > 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'C'
        && std::toupper(static_cast<unsigned char>(text[1])) == 'O'
        && std::toupper(static_cast<unsigned char>(text[2])) == 'M' && isPortNumber(text.substr(3));
}

std::string_view serialDeviceHint() { return "a COM port (COM3, or \\\\.\\COM12)"; }

std::string_view serialDeviceKind() { return "a COM port"; }

} // namespace betabrite
