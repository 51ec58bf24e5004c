/*
 * Hands opening the USB sign to UsbLink, which finds, opens and claims it.
 */
#include "transports/usb_sign.h"

#include "transports/usb/usb_link.h"

namespace betabrite {

std::unique_ptr<Link> openUsbSign(const Settings& settings) { return UsbLink::openSign(settings); }

} // namespace betabrite
