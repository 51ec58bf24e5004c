// How this system names a serial device in BETABRITE_SIGN_LINE.
#pragma once

#include <string_view>

namespace betabrite {

// True when the text names a serial device here (a /dev path; COM3 or \\.\COM12 on Windows).
bool isSerialDeviceName(std::string_view text);

// Such a name as a reason line suggests it: "a device's absolute path (/dev/ttyUSB0)".
std::string_view serialDeviceHint();

// The short form, for a list of what is known: "a /dev path".
std::string_view serialDeviceKind();

} // namespace betabrite
