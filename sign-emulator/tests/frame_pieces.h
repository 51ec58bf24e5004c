#pragma once

#include <string>

// The framing bytes the decoder tests build their frames from.
namespace signemu::testing {

// Five NULs for the sign to find the start of a frame.
inline const std::string sync(5, '\0');
// Then SOH, all signs, address 00.
inline const std::string head = sync + "\x01Z00";
inline const std::string stx = "\x02";
inline const std::string etx = "\x03";
inline const std::string eot = "\x04";

} // namespace signemu::testing
