// The real sign on the USB bus, driven through libusb.
#pragma once

#include "link.h"
#include "settings.h"

#include <memory>

struct libusb_context;
struct libusb_device_handle;

namespace betabrite {

class UsbLink final : public Link {
public:
    // Finds, opens and claims the sign; tells why and returns null on failure.
    static std::unique_ptr<UsbLink> openSign(const Settings& settings);

    // Releases the interface, gives a detached kernel driver back, closes the device.
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    std::size_t write(const unsigned char* bytes, std::size_t length) override;

private:
    UsbLink() = default;

    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    unsigned char endpoint_ = 0;
    int maxPacket_ = 0;
    bool claimed_ = false;
    bool reattachDriver_ = false;
    unsigned timeoutMs_ = 5000;
};

} // namespace betabrite
