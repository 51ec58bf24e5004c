#include "transports/usb_sign.h"

#include "common/reason.h"

namespace betabrite {

// The USB model speaks through its maker's driver on Windows; this build carries the serial and network ways only.
std::unique_ptr<Link> openUsbSign(const Settings&)
{
    tellReason("this betabriteusb.dll reaches USB signs on Linux only; on Windows the sign maker's "
               "betabriteusb.dll serves the USB model: put it beside marqueon.exe in place of this one. For a sign "
               "on a serial line or the network set BETABRITE_SIGN_LINE (COM3, \\\\.\\COM12, socket://HOST:PORT or "
               "rfc2217://HOST:PORT)");
    return nullptr;
}

} // namespace betabrite
