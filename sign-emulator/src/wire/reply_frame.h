#pragma once

#include <string>
#include <string_view>

namespace signemu {

// A serial sign's answer to a read: 20 NULs, SOH, type "0", address "00",
// STX, the payload (write code, label or function, data), ETX, the checksum
// of STX..ETX as four upper-case hex digits, EOT.
std::string replyFrame(std::string_view payload);

} // namespace signemu
