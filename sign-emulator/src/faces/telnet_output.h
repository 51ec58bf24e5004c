#pragma once

#include <string>
#include <string_view>

namespace signemu {

// Data as Telnet carries it: every 0xFF (IAC) doubled; outside binary
// transmission (RFC 856) a CR is sent as CR NUL (RFC 854), which a reader takes
// back as the CR alone.
std::string telnetData(std::string_view bytes, bool binary);

// IAC SB, the option, its bytes with every 0xFF doubled (RFC 855), IAC SE.
std::string telnetSubnegotiation(unsigned char option, std::string_view bytes);

} // namespace signemu
