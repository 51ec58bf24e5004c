// The real sign on the USB bus, driven through libusb.
#pragma once

#include "settings/settings.h"
#include "transports/link.h"
#include "transports/usb/claimed_sign.h"

#include <memory>

struct libusb_context;

namespace betabrite {

class UsbLink final : public Link {
public:
    // Finds, opens and claims the sign; tells why and returns null on failure.
    static std::unique_ptr<Link> openSign(const Settings& settings);

    // Gives the sign back (see ClaimedSign) and ends libusb.
    ~UsbLink() override;

    // When the link's first transfer meets a silent or failing sign, resets it once and
    // sends the frame once more; every later failure is reported and returned as it is.
    std::size_t write(const unsigned char* bytes, std::size_t length) override;

private:
    explicit UsbLink(const Settings& settings) : settings_(settings) {}

    Settings settings_; // the timeout of every transfer; the serial number to find the sign by after a reset
    libusb_context* context_ = nullptr;
    std::unique_ptr<ClaimedSign> sign_; // null once the sign is gone
    bool transferred_ = false;
};

} // namespace betabrite
