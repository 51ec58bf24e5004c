/*
 * Takes hold of the sign's USB interface and remembers what it must undo. takeOver wraps the open
 * handle first, so every failing return closes it through the destructor. It then finds the bulk
 * OUT endpoint on alternate setting 0 of signInterface in the active configuration, detaches a
 * kernel driver if one is bound, claims the interface and clears the endpoint's halt. The
 * destructor releases the interface and reattaches the driver only when the matching flag was set,
 * then closes the handle.
 */
#include "transports/usb/claimed_sign.h"

#include "common/reason.h"
#include "transports/usb/sign_ids.h"

namespace betabrite {
namespace {

// An address of 0 means no endpoint was found, since a bulk OUT endpoint never has address 0.
struct Endpoint {
    unsigned char address = 0;
    int maxPacket = 0;
};

Endpoint bulkOutOf(const libusb_interface_descriptor& setting)
{
    for (int e = 0; e < setting.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
        bool bulk = (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK;
        bool out = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT;
        if (bulk && out)
            return {endpoint.bEndpointAddress, endpoint.wMaxPacketSize & 0x7ff};
    }
    return {};
}

// The sign's firmware decides where its data goes in; read it rather than assume 0x02.
Endpoint bulkOutEndpoint(libusb_device* device)
{
    libusb_config_descriptor* config = nullptr;
    // Without a readable configuration the result has address 0, which takeOver reports.
    if (libusb_get_active_config_descriptor(device, &config) != 0)
        return {};
    Endpoint found;
    // Both loops stop at the first match, and the descriptor is freed on every path after it was
    // obtained.
    for (int i = 0; i < config->bNumInterfaces && found.address == 0; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int alt = 0; alt < interface.num_altsetting && found.address == 0; ++alt) {
            const libusb_interface_descriptor& setting = interface.altsetting[alt];
            if (setting.bInterfaceNumber == signInterface && setting.bAlternateSetting == 0)
                found = bulkOutOf(setting);
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

} // namespace

ClaimedSign::ClaimedSign(libusb_device* device, libusb_device_handle* handle)
    : handle_(handle), node_(deviceNode(device)), place_(placeOf(device))
{
}

std::unique_ptr<ClaimedSign> ClaimedSign::takeOver(libusb_device* device, libusb_device_handle* handle)
{
    // Built before any check, so each nullptr return below destroys it and closes the handle.
    std::unique_ptr<ClaimedSign> sign(new ClaimedSign(device, handle));
    const Endpoint endpoint = bulkOutEndpoint(device);
    // A maxPacket of 0 is refused as well, because transferFrame divides the frame length by it.
    if (endpoint.address == 0 || endpoint.maxPacket == 0) {
        tellReason("the device at " + sign->node_ + " has no bulk OUT endpoint on interface "
            + std::to_string(signInterface) + "; is it really the sign?");
        return nullptr;
    }
    sign->endpoint_ = endpoint.address;
    sign->maxPacket_ = endpoint.maxPacket;
    // The driver is detached before the claim. If the claim then fails, the destructor still
    // reattaches it.
    if (!sign->borrowFromKernelDriver() || !sign->claimInterface())
        return nullptr;
    sign->clearEndpoint();
    return sign;
}

// A generic kernel driver may have grabbed the interface; borrow it and give it back on close.
bool ClaimedSign::borrowFromKernelDriver()
{
    // Only a result of 1 means a driver is bound; 0 or an error goes straight on to the claim.
    if (libusb_kernel_driver_active(handle_, signInterface) != 1)
        return true;
    int result = libusb_detach_kernel_driver(handle_, signInterface);
    if (result != 0) {
        tellReason("a kernel driver holds the sign at " + node_ + " and cannot be detached (" + usbError(result) + ")");
        return false;
    }
    reattachDriver_ = true;
    return true;
}

bool ClaimedSign::claimInterface()
{
    int result = libusb_claim_interface(handle_, signInterface);
    if (result == LIBUSB_ERROR_BUSY) {
        tellReason("the sign at " + node_ + " is busy: another program has claimed its interface");
    } else if (result == LIBUSB_ERROR_NO_DEVICE) {
        tellReason("the sign at " + node_ + " went away while opening it");
    } else if (result != 0) {
        tellReason("cannot claim the sign's interface at " + node_ + " (" + usbError(result) + ")");
    }
    claimed_ = result == 0;
    return claimed_;
}

// A program before us may have left the endpoint halted or its data toggle out of step,
// and then the sign silently drops our first packet; clearing the halt resets both.
void ClaimedSign::clearEndpoint() const
{
    int result = libusb_clear_halt(handle_, endpoint_);
    // NOT_FOUND is passed over silently. Other failures are told, but the sign is still handed
    // back.
    if (result != 0 && result != LIBUSB_ERROR_NOT_FOUND) {
        tellReason("cannot clear the sign's endpoint at " + node_ + " (" + usbError(result) + "); going on");
    }
}

ClaimedSign::~ClaimedSign()
{
    // The interface is released before the driver is reattached, since a kernel driver cannot bind
    // while the interface is claimed.
    if (claimed_)
        libusb_release_interface(handle_, signInterface);
    if (reattachDriver_)
        libusb_attach_kernel_driver(handle_, signInterface);
    libusb_close(handle_);
}

} // namespace betabrite
