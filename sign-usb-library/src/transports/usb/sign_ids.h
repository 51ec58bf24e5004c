// How the sign identifies itself on the USB bus.
#pragma once

#include <cstdint>

namespace betabrite {

inline constexpr std::uint16_t signVendorId = 0x8765;
inline constexpr std::uint16_t signProductId = 0x1234;
inline constexpr int signInterface = 0;

} // namespace betabrite
