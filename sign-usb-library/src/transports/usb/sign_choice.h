// Finding the sign the settings ask for among the attached devices, and opening it.
#pragma once

#include "settings/settings.h"
#include "transports/usb/usb_devices.h"

namespace betabrite {

struct OpenedDevice {
    libusb_device* device = nullptr;
    libusb_device_handle* handle = nullptr; // null when no sign was opened
};

// The sign at the settings' bus address, or with their serial number, or else the first
// by bus and address; tells why and returns no handle when there is none to open.
OpenedDevice openChosenSign(const DeviceList& devices, const Settings& settings);

} // namespace betabrite
