/*
 * Wraps the libusb queries that reason lines and sign selection rely on: names for errors and
 * device nodes, the check that a device is the sign, its serial number and its physical place.
 */
#include "transports/usb/usb_devices.h"

#include "transports/usb/sign_ids.h"

#include <cstdio>

namespace betabrite {

std::string usbError(int code) { return libusb_error_name(code); }

std::string deviceNode(libusb_device* device)
{
    char path[32];
    // Bus 1 address 5 gives /dev/bus/usb/001/005; both values are bytes, so each fits in three
    // digits.
    std::snprintf(
        path, sizeof(path), "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device), libusb_get_device_address(device));
    return path;
}

bool isSign(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    return libusb_get_device_descriptor(device, &descriptor) == 0 && descriptor.idVendor == signVendorId
        && descriptor.idProduct == signProductId;
}

std::string serialOf(libusb_device* device, libusb_device_handle* handle)
{
    libusb_device_descriptor descriptor{};
    // A string index of 0 means the device offers no serial number.
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.iSerialNumber == 0) {
        return {};
    }
    unsigned char text[256] = {};
    // At most 255 bytes are read; the string takes its length from the result, not from a
    // terminator.
    int length = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof(text) - 1);
    if (length <= 0)
        return {};
    return std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length));
}

UsbPlace placeOf(libusb_device* device)
{
    unsigned char ports[8];
    int count = libusb_get_port_numbers(device, ports, sizeof(ports));
    return {libusb_get_bus_number(device),
        count > 0 ? std::vector<unsigned char>(ports, ports + count) : std::vector<unsigned char>{}};
}

} // namespace betabrite
