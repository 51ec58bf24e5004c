// Finding a serial server's addresses by a deadline: a name server that never answers must not
// hold the open past the user's timeout.
#pragma once

#include "settings/line_settings.h"
#include "transports/link.h"

#include <memory>
#include <netdb.h>

namespace betabrite {

using FoundAddresses = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// The addresses of the line's host for a TCP connection to its port, found by `deadline`; null
// (told, naming the host and `timeoutMs`) when the name is not found or the lookup did not finish
// in time. An address written as digits is taken as it is, without asking any name server.
FoundAddresses findHost(const LineAddress& line, Link::Clock::time_point deadline, unsigned timeoutMs);

} // namespace betabrite
