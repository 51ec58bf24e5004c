#include "settings/serial_device_name.h"

namespace betabrite {

// The program works in its own folder, so only an absolute path means what the user meant.
bool isSerialDeviceName(std::string_view text) { return text.starts_with('/'); }

std::string_view serialDeviceHint() { return "a device's absolute path (/dev/ttyUSB0)"; }

std::string_view serialDeviceKind() { return "a /dev path"; }

} // namespace betabrite
