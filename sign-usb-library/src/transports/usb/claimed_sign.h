// The opened sign with its interface taken over: where its data goes in, and the giving back.
#pragma once

#include "transports/usb/usb_devices.h"

#include <memory>
#include <string>

namespace betabrite {

class ClaimedSign {
public:
    // Reads the bulk OUT endpoint, borrows the interface from a kernel driver that holds it,
    // claims it and clears the endpoint. Owns the handle from here on: tells why and returns
    // null (the handle given back and closed) when the device cannot be used.
    static std::unique_ptr<ClaimedSign> takeOver(libusb_device* device, libusb_device_handle* handle);

    // Releases the interface, gives a borrowed kernel driver back, closes the device.
    ~ClaimedSign();
    ClaimedSign(const ClaimedSign&) = delete;
    ClaimedSign& operator=(const ClaimedSign&) = delete;

    libusb_device_handle* handle() const { return handle_; }
    unsigned char endpoint() const { return endpoint_; }
    int maxPacket() const { return maxPacket_; }
    const std::string& node() const { return node_; }
    const UsbPlace& place() const { return place_; }

private:
    ClaimedSign(libusb_device* device, libusb_device_handle* handle);

    bool borrowFromKernelDriver();
    bool claimInterface();
    void clearEndpoint() const;

    libusb_device_handle* handle_;
    std::string node_;
    UsbPlace place_;
    unsigned char endpoint_ = 0;
    int maxPacket_ = 0;
    bool claimed_ = false;
    bool reattachDriver_ = false;
};

} // namespace betabrite
