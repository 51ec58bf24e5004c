#include "transports/usb/usb_link.h"

#include "common/reason.h"
#include "transports/usb/sign_ids.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace betabrite {
namespace {

std::string usbError(int code) { return libusb_error_name(code); }

std::string deviceNode(libusb_device* device)
{
    char path[32];
    std::snprintf(
        path, sizeof(path), "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device), libusb_get_device_address(device));
    return path;
}

// Every attached sign, ordered by bus and address so "the first" means the same each run.
std::vector<libusb_device*> attachedSigns(libusb_device** list, ssize_t count)
{
    std::vector<libusb_device*> signs;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0)
            continue;
        if (descriptor.idVendor == signVendorId && descriptor.idProduct == signProductId) {
            signs.push_back(list[i]);
        }
    }
    std::sort(signs.begin(), signs.end(), [](libusb_device* a, libusb_device* b) {
        auto key = [](libusb_device* d) { return libusb_get_bus_number(d) * 256 + libusb_get_device_address(d); };
        return key(a) < key(b);
    });
    return signs;
}

libusb_device_handle* openDevice(libusb_device* device)
{
    libusb_device_handle* handle = nullptr;
    int result = libusb_open(device, &handle);
    if (result == 0)
        return handle;
    if (result == LIBUSB_ERROR_ACCESS) {
        tellReason("permission denied on " + deviceNode(device)
            + "; install 70-betabrite-sign.rules into /etc/udev/rules.d, then run "
              "'udevadm control --reload' and replug the sign");
    } else if (result == LIBUSB_ERROR_NO_DEVICE) {
        tellReason("the sign at " + deviceNode(device) + " went away while opening it");
    } else {
        tellReason("cannot open the sign at " + deviceNode(device) + " (" + usbError(result) + ")");
    }
    return nullptr;
}

std::string serialOf(libusb_device* device, libusb_device_handle* handle)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.iSerialNumber == 0) {
        return {};
    }
    unsigned char text[256] = {};
    int length = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof(text) - 1);
    if (length <= 0)
        return {};
    return std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length));
}

struct Endpoint {
    unsigned char address = 0;
    int maxPacket = 0;
};

// The sign's firmware decides where its data goes in; read it rather than assume 0x02.
Endpoint bulkOutEndpoint(libusb_device* device)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0)
        return {};
    Endpoint found;
    for (int i = 0; i < config->bNumInterfaces && found.address == 0; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int alt = 0; alt < interface.num_altsetting && found.address == 0; ++alt) {
            const libusb_interface_descriptor& setting = interface.altsetting[alt];
            if (setting.bInterfaceNumber != signInterface || setting.bAlternateSetting != 0)
                continue;
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                bool bulk = (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK;
                bool out = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT;
                if (bulk && out) {
                    found.address = endpoint.bEndpointAddress;
                    found.maxPacket = endpoint.wMaxPacketSize & 0x7ff;
                    break;
                }
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

std::vector<unsigned char> portsOf(libusb_device* device)
{
    unsigned char ports[8];
    int count = libusb_get_port_numbers(device, ports, sizeof(ports));
    return count > 0 ? std::vector<unsigned char>(ports, ports + count) : std::vector<unsigned char>{};
}

bool isSign(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    return libusb_get_device_descriptor(device, &descriptor) == 0 && descriptor.idVendor == signVendorId
        && descriptor.idProduct == signProductId;
}

} // namespace

std::unique_ptr<Link> UsbLink::openSign(const Settings& settings)
{
    std::unique_ptr<UsbLink> link(new UsbLink());
    link->timeoutMs_ = settings.timeoutMs;
    link->serial_ = settings.serial;

    int result = libusb_init(&link->context_);
    if (result != 0) {
        link->context_ = nullptr;
        tellReason("cannot start the USB library (" + usbError(result) + ")");
        return nullptr;
    }

    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(link->context_, &list);
    if (count < 0) {
        tellReason("cannot list USB devices (" + usbError(static_cast<int>(count)) + ")");
        return nullptr;
    }
    std::vector<libusb_device*> signs = attachedSigns(list, count);
    if (settings.busAddress) {
        std::erase_if(signs, [&](libusb_device* d) {
            return libusb_get_bus_number(d) != settings.busAddress->bus
                || libusb_get_device_address(d) != settings.busAddress->address;
        });
    }

    libusb_device* chosen = nullptr;
    if (signs.empty()) {
        char ids[16];
        std::snprintf(ids, sizeof(ids), "%04x:%04x", signVendorId, signProductId);
        if (settings.busAddress) {
            tellReason("no sign at USB bus " + std::to_string(settings.busAddress->bus) + " address "
                + std::to_string(settings.busAddress->address) + " (BETABRITE_SIGN_DEVICE); no USB device " + ids
                + " there");
        } else {
            tellReason(std::string("no sign attached (no USB device ") + ids + " found)");
        }
    } else if (settings.serial) {
        for (libusb_device* device : signs) {
            libusb_device_handle* handle = openDevice(device);
            if (!handle)
                continue;
            if (serialOf(device, handle) == *settings.serial) {
                chosen = device;
                link->handle_ = handle;
                break;
            }
            libusb_close(handle);
        }
        if (!chosen) {
            tellReason(
                "no sign with serial number '" + escapeBytes(*settings.serial) + "' attached (BETABRITE_SIGN_SERIAL)");
        }
    } else {
        chosen = signs.front();
        link->handle_ = openDevice(chosen);
        if (!link->handle_)
            chosen = nullptr;
    }
    bool ready = chosen && link->takeOver(chosen);
    libusb_free_device_list(list, 1);
    if (!ready)
        return nullptr;
    return link;
}

bool UsbLink::takeOver(libusb_device* device)
{
    node_ = deviceNode(device);
    bus_ = libusb_get_bus_number(device);
    ports_ = portsOf(device);
    Endpoint endpoint = bulkOutEndpoint(device);
    if (endpoint.address == 0 || endpoint.maxPacket == 0) {
        tellReason("the device at " + node_ + " has no bulk OUT endpoint on interface " + std::to_string(signInterface)
            + "; is it really the sign?");
        return false;
    }
    endpoint_ = endpoint.address;
    maxPacket_ = endpoint.maxPacket;

    // A generic kernel driver may have grabbed the interface; borrow it and give it back on close.
    int result = libusb_kernel_driver_active(handle_, signInterface);
    if (result == 1) {
        result = libusb_detach_kernel_driver(handle_, signInterface);
        if (result != 0) {
            tellReason(
                "a kernel driver holds the sign at " + node_ + " and cannot be detached (" + usbError(result) + ")");
            return false;
        }
        reattachDriver_ = true;
    }

    result = libusb_claim_interface(handle_, signInterface);
    if (result != 0) {
        if (result == LIBUSB_ERROR_BUSY) {
            tellReason("the sign at " + node_ + " is busy: another program has claimed its interface");
        } else if (result == LIBUSB_ERROR_NO_DEVICE) {
            tellReason("the sign at " + node_ + " went away while opening it");
        } else {
            tellReason("cannot claim the sign's interface at " + node_ + " (" + usbError(result) + ")");
        }
        return false;
    }
    claimed_ = true;

    // A program before us may have left the endpoint halted or its data toggle out of step,
    // and then the sign silently drops our first packet; clearing the halt resets both.
    result = libusb_clear_halt(handle_, endpoint_);
    if (result != 0 && result != LIBUSB_ERROR_NOT_FOUND) {
        tellReason("cannot clear the sign's endpoint at " + node_ + " (" + usbError(result) + "); going on");
    }
    return true;
}

void UsbLink::letGo()
{
    if (handle_) {
        if (claimed_)
            libusb_release_interface(handle_, signInterface);
        if (reattachDriver_)
            libusb_attach_kernel_driver(handle_, signInterface);
        libusb_close(handle_);
    }
    handle_ = nullptr;
    claimed_ = false;
    reattachDriver_ = false;
}

UsbLink::~UsbLink()
{
    letGo();
    if (context_)
        libusb_exit(context_);
}

int UsbLink::transfer(unsigned char* data, int wanted, int& taken)
{
    taken = 0;
    int result = libusb_bulk_transfer(handle_, endpoint_, data, wanted, &taken, timeoutMs_);

    // A frame that fills its last packet exactly needs an empty packet to mark its end.
    if (result == 0 && taken == wanted && wanted % maxPacket_ == 0) {
        int none = 0;
        result = libusb_bulk_transfer(handle_, endpoint_, data, 0, &none, timeoutMs_);
    }
    return result;
}

bool UsbLink::recover(int failure, std::size_t sent, std::size_t length)
{
    if (failure == LIBUSB_ERROR_TIMEOUT) {
        tellReason("the sign did not take the first frame within " + std::to_string(timeoutMs_) + " ms ("
            + bytesSent(sent, length) + "); resetting it");
    } else {
        tellReason("writing the first frame failed (" + usbError(failure) + ", " + bytesSent(sent, length)
            + "); resetting the sign");
    }
    int result = libusb_reset_device(handle_);
    if (result == 0) {
        // libusb claims the interface again itself; the endpoint starts clean after a reset.
        tellReason("the sign at " + node_ + " was reset; sending the frame once more");
        return true;
    }
    if (result == LIBUSB_ERROR_NOT_FOUND)
        return reopenAfterReset();
    tellReason("resetting the sign at " + node_ + " failed (" + usbError(result) + "); the frame was not sent");
    return false;
}

// After a reset the sign may come back as a new device on the same port, with a new address.
bool UsbLink::reopenAfterReset()
{
    const std::string oldNode = node_;
    letGo();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    do {
        libusb_device** list = nullptr;
        ssize_t count = libusb_get_device_list(context_, &list);
        for (ssize_t i = 0; i < count && !handle_; ++i) {
            libusb_device* device = list[i];
            if (!isSign(device) || libusb_get_bus_number(device) != bus_ || portsOf(device) != ports_)
                continue;
            libusb_device_handle* handle = nullptr;
            if (libusb_open(device, &handle) != 0)
                continue;
            if (serial_ && serialOf(device, handle) != *serial_) {
                libusb_close(handle);
                continue;
            }
            handle_ = handle;
            if (takeOver(device)) {
                tellReason("the sign came back at " + node_ + " after the reset (it was at " + oldNode
                    + "); sending the frame once more");
                libusb_free_device_list(list, 1);
                return true;
            }
            letGo();
            libusb_free_device_list(list, 1);
            return false;
        }
        if (count >= 0)
            libusb_free_device_list(list, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    tellReason("the sign at " + oldNode + " did not come back within " + std::to_string(timeoutMs_)
        + " ms after the reset; the frame was not sent");
    return false;
}

std::size_t UsbLink::write(const unsigned char* bytes, std::size_t length)
{
    if (!handle_) {
        tellReason("the sign is no longer open (" + bytesSent(0, length) + ")");
        return 0;
    }
    // libusb counts in int; the program's frames are far below that.
    int wanted = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
    auto* data = const_cast<unsigned char*>(bytes);
    int taken = 0;
    int result = transfer(data, wanted, taken);

    // A sign that is silent or failing at the very start may need a reset (peers saw it stop
    // answering until replugged); later failures mean the sign went wrong mid-run.
    const bool first = !transferred_;
    transferred_ = true;
    if (first && (result == LIBUSB_ERROR_TIMEOUT || result == LIBUSB_ERROR_IO)) {
        if (!recover(result, static_cast<std::size_t>(std::max(taken, 0)), length))
            return 0;
        result = transfer(data, wanted, taken);
    }

    std::size_t sent = static_cast<std::size_t>(std::max(taken, 0));
    switch (result) {
    case 0:
        break;
    case LIBUSB_ERROR_NO_DEVICE:
        tellReason("the sign was unplugged during a write (" + bytesSent(sent, length) + ")");
        break;
    case LIBUSB_ERROR_TIMEOUT:
        tellReason("the sign did not take the data within " + std::to_string(timeoutMs_) + " ms ("
            + bytesSent(sent, length) + ")");
        break;
    case LIBUSB_ERROR_PIPE:
        tellReason("the sign refused the data: its endpoint stalled (" + bytesSent(sent, length) + ")");
        // Clear the stall so the next frame has a chance.
        libusb_clear_halt(handle_, endpoint_);
        break;
    default:
        tellReason("writing to the sign failed (" + usbError(result) + ", " + bytesSent(sent, length) + ")");
        break;
    }
    // A transfer that ended in an error did not hand the sign its frame as the sign expects it.
    return result == 0 ? sent : 0;
}

} // namespace betabrite
