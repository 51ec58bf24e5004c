// The real sign on the USB bus, driven through libusb.
#pragma once

#include "settings/settings.h"
#include "transports/link.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace betabrite {

class UsbLink final : public Link {
public:
    // Finds, opens and claims the sign; tells why and returns null on failure.
    static std::unique_ptr<Link> openSign(const Settings& settings);

    // Releases the interface, gives a detached kernel driver back, closes the device.
    ~UsbLink() override;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    // When the link's first transfer meets a silent or failing sign, resets it once and
    // sends the frame once more; every later failure is reported and returned as it is.
    std::size_t write(const unsigned char* bytes, std::size_t length) override;

private:
    UsbLink() = default;

    // Endpoint, kernel driver, interface and a clean data toggle on the opened device.
    bool takeOver(libusb_device* device);
    void letGo();
    int transfer(unsigned char* data, int wanted, int& taken);
    // Resets the sign after a failed first transfer; true when it is ready for the retry.
    bool recover(int failure, std::size_t sent, std::size_t length);
    bool reopenAfterReset();

    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    unsigned char endpoint_ = 0;
    int maxPacket_ = 0;
    bool claimed_ = false;
    bool reattachDriver_ = false;
    bool transferred_ = false;
    unsigned timeoutMs_ = 5000;
    std::string node_;
    // Where the sign sits, to find it again should a reset make it re-enumerate.
    int bus_ = 0;
    std::vector<unsigned char> ports_;
    std::optional<std::string> serial_;
};

} // namespace betabrite
