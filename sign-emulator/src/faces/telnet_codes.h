#pragma once

// The bytes of Telnet (RFC 854) that the TCP face's COM-port control uses,
// and the options it takes: binary transmission (RFC 856), suppress go-ahead
// (RFC 858) and COM-port control (RFC 2217).

namespace signemu::telnet {

inline constexpr unsigned char se = 240; // end of a subnegotiation
inline constexpr unsigned char sb = 250; // a subnegotiation begins
inline constexpr unsigned char will = 251;
inline constexpr unsigned char wont = 252;
inline constexpr unsigned char doOption = 253;
inline constexpr unsigned char dont = 254;
inline constexpr unsigned char iac = 255; // "interpret as command"; twice, one data byte 0xFF

inline constexpr unsigned char binary = 0;
inline constexpr unsigned char suppressGoAhead = 3;
inline constexpr unsigned char comPortOption = 44;

} // namespace signemu::telnet
