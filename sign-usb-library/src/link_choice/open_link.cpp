#include "link_choice/open_link.h"

#include "transports/rfc2217_link.h"
#include "transports/serial_line_link.h"
#include "transports/tcp_link.h"
#include "transports/unix_socket_link.h"
#include "transports/usb_sign.h"

namespace betabrite {
namespace {

bool lineIs(const Settings& settings, LineAddress::Kind kind) { return settings.line && settings.line->kind == kind; }

struct Transport {
    bool (*isChosen)(const Settings& settings);
    std::unique_ptr<Link> (*open)(const Settings& settings);
};

// The first transport whose setting is given opens the link; USB needs none, so it comes last.
const Transport transports[] = {
    // BETABRITE_SIGN_SOCKET: the emulated sign.
    {[](const Settings& settings) { return !settings.socketPath.empty(); }, UnixSocketLink::connectTo},
    // BETABRITE_SIGN_LINE: a sign on a serial line, or behind a serial server on the network.
    {[](const Settings& settings) { return lineIs(settings, LineAddress::Kind::device); }, openSerialLine},
    {[](const Settings& settings) { return lineIs(settings, LineAddress::Kind::socket); }, connectTcp},
    {[](const Settings& settings) { return lineIs(settings, LineAddress::Kind::rfc2217); }, connectRfc2217},
    // Otherwise the sign on the USB bus.
    {[](const Settings&) { return true; }, openUsbSign},
};

} // namespace

std::unique_ptr<Link> openLink(const Settings& settings)
{
    for (const Transport& transport : transports) {
        if (transport.isChosen(settings))
            return transport.open(settings);
    }
    return nullptr;
}

} // namespace betabrite
