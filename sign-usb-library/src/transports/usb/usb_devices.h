// The devices on the USB bus as libusb lists them, and what each tells about itself.
#pragma once

#include <libusb.h>

#include <span>
#include <string>
#include <vector>

namespace betabrite {

// libusb's name for an error code, as reason lines show it.
std::string usbError(int code);

// The device's node under /dev/bus/usb, as reason lines name it.
std::string deviceNode(libusb_device* device);

// True when the device's descriptor names it the sign.
bool isSign(libusb_device* device);

// The serial number the opened device reports; empty when it has none.
std::string serialOf(libusb_device* device, libusb_device_handle* handle);

// Where a device sits: its bus and the ports from the root hub down. A device that
// re-enumerates gets a new address but stays at the same place.
struct UsbPlace {
    int bus = 0;
    std::vector<unsigned char> ports;

    bool operator==(const UsbPlace&) const = default;
};

UsbPlace placeOf(libusb_device* device);

// The devices attached when the list was made; libusb keeps each alive while the list lives.
class DeviceList {
public:
    explicit DeviceList(libusb_context* context) : count_(libusb_get_device_list(context, &devices_)) {}
    ~DeviceList()
    {
        if (count_ >= 0)
            libusb_free_device_list(devices_, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // The libusb error that kept the list from being made, or 0.
    int error() const { return count_ < 0 ? static_cast<int>(count_) : 0; }
    std::span<libusb_device* const> devices() const
    {
        return count_ > 0 ? std::span(devices_, static_cast<std::size_t>(count_)) : std::span<libusb_device* const>{};
    }

private:
    libusb_device** devices_ = nullptr;
    ssize_t count_;
};

} // namespace betabrite
