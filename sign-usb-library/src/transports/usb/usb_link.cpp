#include "transports/usb/usb_link.h"

#include "common/reason.h"
#include "transports/usb/bulk_transfer.h"
#include "transports/usb/reset_recovery.h"
#include "transports/usb/sign_choice.h"
#include "transports/usb/usb_devices.h"

namespace betabrite {

std::unique_ptr<Link> UsbLink::openSign(const Settings& settings)
{
    std::unique_ptr<UsbLink> link(new UsbLink(settings));
    int result = libusb_init(&link->context_);
    if (result != 0) {
        link->context_ = nullptr;
        tellReason("cannot start the USB library (" + usbError(result) + ")");
        return nullptr;
    }
    DeviceList devices(link->context_);
    if (devices.error() != 0) {
        tellReason("cannot list USB devices (" + usbError(devices.error()) + ")");
        return nullptr;
    }
    OpenedDevice opened = openChosenSign(devices, settings);
    if (!opened.handle)
        return nullptr;
    link->sign_ = ClaimedSign::takeOver(opened.device, opened.handle);
    if (!link->sign_)
        return nullptr;
    return link;
}

UsbLink::~UsbLink()
{
    sign_.reset();
    if (context_)
        libusb_exit(context_);
}

std::size_t UsbLink::write(const unsigned char* bytes, std::size_t length)
{
    if (!sign_) {
        tellReason("the sign is no longer open (" + bytesSent(0, length) + ")");
        return 0;
    }
    Transfer transfer = transferFrame(*sign_, bytes, length, settings_.timeoutMs);

    // A sign that is silent or failing at the very start may need a reset (peers saw it stop
    // answering until replugged); later failures mean the sign went wrong mid-run.
    const bool first = !transferred_;
    transferred_ = true;
    if (first && (transfer.result == LIBUSB_ERROR_TIMEOUT || transfer.result == LIBUSB_ERROR_IO)) {
        if (!resetForRetry(context_, sign_, transfer, length, settings_))
            return 0;
        transfer = transferFrame(*sign_, bytes, length, settings_.timeoutMs);
    }
    if (transfer.result != 0) {
        reportFailedTransfer(*sign_, transfer, length, settings_.timeoutMs);
        // A transfer that ended in an error did not hand the sign its frame as the sign expects it.
        return 0;
    }
    return transfer.sent;
}

} // namespace betabrite
