// The emulated sign's Unix socket is a Linux face; Windows reaches the sign over TCP or a COM port.
#include "transports/unix_socket_link.h"

#include "common/reason.h"

namespace betabrite {

std::unique_ptr<Link> UnixSocketLink::connectTo(const Settings& settings)
{
    tellReason("BETABRITE_SIGN_SOCKET='" + escapeBytes(settings.socketPath)
        + "' is the emulated sign's Unix socket, which this Windows library does not reach; start the emulated "
          "sign with --tcp PORT (or --serial) and set BETABRITE_SIGN_LINE=socket://127.0.0.1:PORT (or the COM port) "
          "instead");
    return nullptr;
}

} // namespace betabrite
