// How the sign identifies itself on the USB bus.
#pragma once

#include <cstdint>

namespace betabrite {

inline constexpr std::uint16_t kSignVendorId = 0x8765;
inline constexpr std::uint16_t kSignProductId = 0x1234;
inline constexpr int kSignInterface = 0;

} // namespace betabrite
