/*
 * Escapes bytes for a Telnet stream and wraps them in subnegotiations.
 */
#include "faces/telnet_output.h"

#include "faces/telnet_codes.h"

namespace signemu {

using namespace telnet;

std::string telnetData(std::string_view bytes, bool binary)
{
    std::string out;
    // Room for one extra byte in eight, so most inputs fit without regrowing.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        out.push_back(c);
        // Example: FF 0D with binary off becomes FF FF 0D 00.
        if (static_cast<unsigned char>(c) == iac)
            out.push_back(c);
        else if (c == '\r' && !binary)
            out.push_back('\0');
    }
    return out;
}

std::string telnetSubnegotiation(unsigned char option, std::string_view bytes)
{
    std::string out{static_cast<char>(iac), static_cast<char>(sb), static_cast<char>(option)};
    // Subnegotiation bytes are always escaped as binary: only IAC is doubled, a CR stays alone.
    out += telnetData(bytes, true);
    out.push_back(static_cast<char>(iac));
    out.push_back(static_cast<char>(se));
    return out;
}

} // namespace signemu
