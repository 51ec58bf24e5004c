/*
 * Chooses and opens the sign the settings ask for. candidates lists the attached signs in a fixed
 * bus-and-address order and narrows them to the asked bus address. openChosenSign then opens the
 * sign whose serial number matches, or else the first one. Each failure path tells a reason:
 * tellNoSign when the list is empty, openDevice for each failed open, and openBySerial when no
 * serial number matches. A returned handle is open and belongs to the caller, while handles of
 * non-matching signs are closed here.
 */
#include "transports/usb/sign_choice.h"

#include "common/reason.h"
#include "transports/usb/access_advice.h"
#include "transports/usb/emulator_nearby.h"
#include "transports/usb/sign_ids.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace betabrite {
namespace {

// Every attached sign (at the asked bus address, if any), ordered by bus and address so
// "the first" means the same each run.
std::vector<libusb_device*> candidates(const DeviceList& devices, const Settings& settings)
{
    std::vector<libusb_device*> signs;
    for (libusb_device* device : devices.devices()) {
        if (isSign(device))
            signs.push_back(device);
    }
    std::sort(signs.begin(), signs.end(), [](libusb_device* a, libusb_device* b) {
        // Bus 1 address 5 gives 261 and bus 2 address 3 gives 515, so the bus decides first; the
        // address, a byte, never reaches into the next bus.
        auto key = [](libusb_device* d) { return libusb_get_bus_number(d) * 256 + libusb_get_device_address(d); };
        return key(a) < key(b);
    });
    if (settings.busAddress) {
        // Filtering after the sort keeps the remaining signs in bus-and-address order.
        std::erase_if(signs, [&](libusb_device* d) {
            return libusb_get_bus_number(d) != settings.busAddress->bus
                || libusb_get_device_address(d) != settings.busAddress->address;
        });
    }
    return signs;
}

void tellNoSign(const Settings& settings)
{
    char ids[16];
    std::snprintf(ids, sizeof(ids), "%04x:%04x", signVendorId, signProductId);
    if (settings.busAddress) {
        tellReason("no sign at USB bus " + std::to_string(settings.busAddress->bus) + " address "
            + std::to_string(settings.busAddress->address) + " (BETABRITE_SIGN_DEVICE); no USB device " + ids
            + " there");
    } else {
        // Only when no bus address was asked does the reason go on to suggest a listening emulated
        // sign.
        tellReason(std::string("no sign attached (no USB device ") + ids + " found)" + emulatorNearbyHint());
    }
}

libusb_device_handle* openDevice(libusb_device* device)
{
    libusb_device_handle* handle = nullptr;
    int result = libusb_open(device, &handle);
    if (result == 0)
        return handle;
    // Every failure names the device node; a refused access also gets advice built from this
    // system's access places and this process.
    if (result == LIBUSB_ERROR_ACCESS) {
        tellReason("permission denied on " + deviceNode(device) + "; "
            + permissionAdvice(gatherAccessFacts(systemAccessPlaces(), thisProcessAsker())));
    } else if (result == LIBUSB_ERROR_NO_DEVICE) {
        tellReason("the sign at " + deviceNode(device) + " went away while opening it");
    } else {
        tellReason("cannot open the sign at " + deviceNode(device) + " (" + usbError(result) + ")");
    }
    return nullptr;
}

// Only an opened sign tells its serial number, so each is opened in turn until one matches.
OpenedDevice openBySerial(const std::vector<libusb_device*>& signs, const std::string& serial)
{
    // A sign that fails to open is told and skipped, so a later one may still match.
    for (libusb_device* device : signs) {
        libusb_device_handle* handle = openDevice(device);
        if (!handle)
            continue;
        if (serialOf(device, handle) == serial)
            return {device, handle};
        libusb_close(handle);
    }
    tellReason("no sign with serial number '" + escapeBytes(serial) + "' attached (BETABRITE_SIGN_SERIAL)");
    return {};
}

} // namespace

OpenedDevice openChosenSign(const DeviceList& devices, const Settings& settings)
{
    const std::vector<libusb_device*> signs = candidates(devices, settings);
    if (signs.empty()) {
        tellNoSign(settings);
        return {};
    }
    // Without a serial number only the first candidate is tried; if it fails to open, no other one
    // is.
    if (settings.serial)
        return openBySerial(signs, *settings.serial);
    libusb_device_handle* handle = openDevice(signs.front());
    return handle ? OpenedDevice{signs.front(), handle} : OpenedDevice{};
}

} // namespace betabrite
