#include "transports/usb/reset_recovery.h"

#include "common/reason.h"
#include "transports/usb/sign_choice.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace betabrite {
namespace {

void tellWhyResetting(const Transfer& failed, std::size_t length, unsigned timeoutMs)
{
    if (failed.result == LIBUSB_ERROR_TIMEOUT) {
        tellReason("the sign did not take the first frame within " + std::to_string(timeoutMs) + " ms ("
            + bytesSent(failed.sent, length) + "); resetting it");
    } else {
        tellReason("writing the first frame failed (" + usbError(failed.result) + ", " + bytesSent(failed.sent, length)
            + "); resetting the sign");
    }
}

// A sign at the same place, with the asked serial number if there is one, opened quietly:
// while it re-enumerates, failing to open it only means it is not back yet.
OpenedDevice openSignAt(const DeviceList& devices, const UsbPlace& place, const std::optional<std::string>& serial)
{
    for (libusb_device* device : devices.devices()) {
        if (!isSign(device) || placeOf(device) != place)
            continue;
        libusb_device_handle* handle = nullptr;
        if (libusb_open(device, &handle) != 0)
            continue;
        if (serial && serialOf(device, handle) != *serial) {
            libusb_close(handle);
            continue;
        }
        return {device, handle};
    }
    return {};
}

// After a reset the sign may come back as a new device on the same port, with a new address.
bool takeOverReturnedSign(libusb_context* context, std::unique_ptr<ClaimedSign>& sign, const Settings& settings)
{
    const UsbPlace place = sign->place();
    const std::string oldNode = sign->node();
    sign.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.timeoutMs);
    do {
        {
            DeviceList devices(context);
            OpenedDevice opened = openSignAt(devices, place, settings.serial);
            if (opened.handle) {
                sign = ClaimedSign::takeOver(opened.device, opened.handle);
                if (sign) {
                    tellReason("the sign came back at " + sign->node() + " after the reset (it was at " + oldNode
                        + "); sending the frame once more");
                }
                return sign != nullptr;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    tellReason("the sign at " + oldNode + " did not come back within " + std::to_string(settings.timeoutMs)
        + " ms after the reset; the frame was not sent");
    return false;
}

} // namespace

bool resetForRetry(libusb_context* context, std::unique_ptr<ClaimedSign>& sign, const Transfer& failed,
    std::size_t length, const Settings& settings)
{
    tellWhyResetting(failed, length, settings.timeoutMs);
    int result = libusb_reset_device(sign->handle());
    if (result == 0) {
        // libusb claims the interface again itself; the endpoint starts clean after a reset.
        tellReason("the sign at " + sign->node() + " was reset; sending the frame once more");
        return true;
    }
    if (result == LIBUSB_ERROR_NOT_FOUND)
        return takeOverReturnedSign(context, sign, settings);
    tellReason("resetting the sign at " + sign->node() + " failed (" + usbError(result) + "); the frame was not sent");
    return false;
}

} // namespace betabrite
