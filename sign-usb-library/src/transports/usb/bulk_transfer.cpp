#include "transports/usb/bulk_transfer.h"

#include "common/reason.h"

#include <algorithm>
#include <climits>
#include <string>

namespace betabrite {

Transfer transferFrame(const ClaimedSign& sign, const unsigned char* bytes, std::size_t length, unsigned timeoutMs)
{
    // libusb counts in int; the program's frames are far below that.
    int wanted = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
    auto* data = const_cast<unsigned char*>(bytes);
    int taken = 0;
    int result = libusb_bulk_transfer(sign.handle(), sign.endpoint(), data, wanted, &taken, timeoutMs);

    // A frame that fills its last packet exactly needs an empty packet to mark its end.
    if (result == 0 && taken == wanted && wanted % sign.maxPacket() == 0) {
        int none = 0;
        result = libusb_bulk_transfer(sign.handle(), sign.endpoint(), data, 0, &none, timeoutMs);
    }
    return {result, static_cast<std::size_t>(std::max(taken, 0))};
}

void reportFailedTransfer(const ClaimedSign& sign, const Transfer& transfer, std::size_t length, unsigned timeoutMs)
{
    const std::string sent = bytesSent(transfer.sent, length);
    switch (transfer.result) {
    case LIBUSB_ERROR_NO_DEVICE:
        tellReason("the sign was unplugged during a write (" + sent + ")");
        break;
    case LIBUSB_ERROR_TIMEOUT:
        tellReason("the sign did not take the data within " + std::to_string(timeoutMs) + " ms (" + sent + ")");
        break;
    case LIBUSB_ERROR_PIPE:
        tellReason("the sign refused the data: its endpoint stalled (" + sent + ")");
        // Clear the stall so the next frame has a chance.
        libusb_clear_halt(sign.handle(), sign.endpoint());
        break;
    default:
        tellReason("writing to the sign failed (" + usbError(transfer.result) + ", " + sent + ")");
        break;
    }
}

} // namespace betabrite
