/*
 * Opens the sign through libusb and sends it frames. openSign lists the USB devices and keeps
 * those with the sign's vendor and product ids, sorted by bus and address. It narrows them by bus
 * and address or by serial number, then opens one and reads its bulk OUT endpoint. It detaches any
 * kernel driver and claims the interface. Each failure is reported through tellReason and returns
 * null. The object owns the context and handle from the start, so an early return leaves the
 * destructor to undo exactly the steps whose flags were set. write then sends each frame as a
 * single bulk transfer.
 */
#include "usb_link.h"

#include "reason.h"
#include "sign_ids.h"

#include <libusb.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace betabrite {
namespace {

// libusb's symbolic name for the code, used inside the parentheses of reason lines.
std::string usbError(int code) { return libusb_error_name(code); }

// Builds the usbfs path of the device from its bus and address. For example, bus 1 address 5 gives
// "/dev/bus/usb/001/005", which fits easily in 32 bytes.
std::string deviceNode(libusb_device* device)
{
    char path[32];
    std::snprintf(
        path, sizeof(path), "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device), libusb_get_device_address(device));
    return path;
}

// For example, counted(3, 10) gives "3 of 10 bytes sent".
std::string counted(std::size_t sent, std::size_t length)
{
    return std::to_string(sent) + " of " + std::to_string(length) + " bytes sent";
}

// Every attached sign, ordered by bus and address so "the first" means the same each run.
std::vector<libusb_device*> attachedSigns(libusb_device** list, ssize_t count)
{
    std::vector<libusb_device*> signs;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        // A device whose descriptor cannot be read is skipped rather than failing the whole
        // search.
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0)
            continue;
        if (descriptor.idVendor == signVendorId && descriptor.idProduct == signProductId) {
            signs.push_back(list[i]);
        }
    }
    std::sort(signs.begin(), signs.end(), [](libusb_device* a, libusb_device* b) {
        // Bus times 256 plus address orders by bus first. Bus 1 address 5 gives 261 and bus 2
        // address 3 gives 515, so the sign on bus 1 comes first.
        auto key = [](libusb_device* d) { return libusb_get_bus_number(d) * 256 + libusb_get_device_address(d); };
        return key(a) < key(b);
    });
    return signs;
}

// Returns an open handle, or null after telling why. Access denied gets the udev advice, a
// vanished device gets its own line, and anything else gets the libusb error name.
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

// Empty when the device declares no serial string (index 0) or the string cannot be read.
std::string serialOf(libusb_device* device, libusb_device_handle* handle)
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.iSerialNumber == 0) {
        return {};
    }
    unsigned char text[256] = {};
    // One byte is held back, so the zero-filled buffer always stays terminated. The returned
    // length counts only the characters written.
    int length = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof(text) - 1);
    if (length <= 0)
        return {};
    return std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length));
}

// An address and maxPacket of 0 mean that no usable endpoint was found. openSign rejects that
// case.
struct Endpoint {
    unsigned char address = 0;
    int maxPacket = 0;
};

// The sign's firmware decides where its data goes in; read it rather than assume 0x02.
Endpoint bulkOutEndpoint(libusb_device* device)
{
    libusb_config_descriptor* config = nullptr;
    // If the configuration cannot be read, the result is the empty Endpoint, which openSign
    // reports as "no bulk OUT endpoint".
    if (libusb_get_active_config_descriptor(device, &config) != 0)
        return {};
    Endpoint found;
    // Only alternate setting 0 of signInterface is searched. Both loops stop as soon as an address
    // is found, so the first bulk OUT endpoint wins.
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
                    // The low 11 bits hold the packet size. The bits above them are masked off, so
                    // 0x0040 gives 64.
                    found.maxPacket = endpoint.wMaxPacketSize & 0x7ff;
                    break;
                }
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

} // namespace

std::unique_ptr<UsbLink> UsbLink::openSign(const Settings& settings)
{
    std::unique_ptr<UsbLink> link(new UsbLink());
    link->timeoutMs_ = settings.timeoutMs;

    // On failure the context is cleared, so the destructor does not call libusb_exit on a context
    // that was never made.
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
        // The context is already set here, so releasing the link in the destructor shuts libusb
        // down again.
        return nullptr;
    }
    std::vector<libusb_device*> signs = attachedSigns(list, count);
    // The bus and address filter runs after sorting, so the remaining order stays stable.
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
        // Each candidate is opened just to read its serial number, and non-matching handles are
        // closed again. A device that cannot be opened is skipped, but openDevice has already told
        // why.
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
            tellReason("no sign with serial number '" + *settings.serial + "' attached (BETABRITE_SIGN_SERIAL)");
        }
    } else {
        // Without a serial number the lowest bus and address wins, so repeated runs pick the same
        // sign.
        chosen = signs.front();
        link->handle_ = openDevice(chosen);
        if (!link->handle_)
            chosen = nullptr;
    }
    // The extra reference keeps the chosen device alive after the list and its references are
    // freed on the next line. It is dropped again once the endpoint and path have been read.
    if (chosen)
        libusb_ref_device(chosen);
    libusb_free_device_list(list, 1);
    if (!chosen)
        return nullptr;

    Endpoint endpoint = bulkOutEndpoint(chosen);
    std::string node = deviceNode(chosen);
    libusb_unref_device(chosen);
    if (endpoint.address == 0 || endpoint.maxPacket == 0) {
        tellReason("the device at " + node + " has no bulk OUT endpoint on interface " + std::to_string(signInterface)
            + "; is it really the sign?");
        return nullptr;
    }
    link->endpoint_ = endpoint.address;
    link->maxPacket_ = endpoint.maxPacket;

    // A generic kernel driver may have grabbed the interface; borrow it and give it back on close.
    result = libusb_kernel_driver_active(link->handle_, signInterface);
    // Only a result of 1 means that a driver holds the interface. Any other result goes straight
    // to the claim, which decides.
    if (result == 1) {
        result = libusb_detach_kernel_driver(link->handle_, signInterface);
        if (result != 0) {
            tellReason(
                "a kernel driver holds the sign at " + node + " and cannot be detached (" + usbError(result) + ")");
            return nullptr;
        }
        // Set only after a successful detach, so the destructor reattaches only a driver that this
        // link actually took away.
        link->reattachDriver_ = true;
    }

    result = libusb_claim_interface(link->handle_, signInterface);
    if (result != 0) {
        if (result == LIBUSB_ERROR_BUSY) {
            tellReason("the sign at " + node + " is busy: another program has claimed its interface");
        } else if (result == LIBUSB_ERROR_NO_DEVICE) {
            tellReason("the sign at " + node + " went away while opening it");
        } else {
            tellReason("cannot claim the sign's interface at " + node + " (" + usbError(result) + ")");
        }
        return nullptr;
    }
    link->claimed_ = true;
    return link;
}

// Undoes openSign in reverse order: release the claim, give back the detached driver, close the
// handle, then end the libusb context.
UsbLink::~UsbLink()
{
    if (handle_) {
        if (claimed_)
            libusb_release_interface(handle_, signInterface);
        if (reattachDriver_)
            libusb_attach_kernel_driver(handle_, signInterface);
        libusb_close(handle_);
    }
    if (context_)
        libusb_exit(context_);
}

// Returns the count taken by the first transfer, even when a later step fails, so callers can see
// a partial write.
std::size_t UsbLink::write(const unsigned char* bytes, std::size_t length)
{
    // libusb counts in int; the program's frames are far below that.
    int wanted = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
    auto* data = const_cast<unsigned char*>(bytes);
    int taken = 0;
    int result = libusb_bulk_transfer(handle_, endpoint_, data, wanted, &taken, timeoutMs_);

    // A frame that fills its last packet exactly needs an empty packet to mark its end.
    if (result == 0 && taken == wanted && wanted % maxPacket_ == 0) {
        int none = 0;
        result = libusb_bulk_transfer(handle_, endpoint_, data, 0, &none, timeoutMs_);
    }

    // A negative count is treated as nothing sent. The zero-length packet adds nothing to the
    // total.
    std::size_t sent = static_cast<std::size_t>(std::max(taken, 0));
    switch (result) {
    case 0:
        break;
    case LIBUSB_ERROR_NO_DEVICE:
        tellReason("the sign was unplugged during a write (" + counted(sent, length) + ")");
        break;
    case LIBUSB_ERROR_TIMEOUT:
        tellReason("the sign did not take the data within " + std::to_string(timeoutMs_) + " ms ("
            + counted(sent, length) + ")");
        break;
    case LIBUSB_ERROR_PIPE:
        tellReason("the sign refused the data: its endpoint stalled (" + counted(sent, length) + ")");
        // Clear the stall so the next frame has a chance.
        libusb_clear_halt(handle_, endpoint_);
        break;
    default:
        tellReason("writing to the sign failed (" + usbError(result) + ", " + counted(sent, length) + ")");
        break;
    }
    return sent;
}

} // namespace betabrite
