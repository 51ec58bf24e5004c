/*
 * Converts a line setting between text such as "9600,7E1" and its fields, and maps the six
 * supported baud rates to termios speed codes and back; parseSerialLine uses speedOfBaud to reject
 * rates outside the table.
 */
#include "faces/serial_line.h"

#include <termios.h>

#include <array>
#include <utility>

namespace signemu {
namespace {

constexpr std::array<std::pair<unsigned, speed_t>, 6> speeds{
    {{1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}}};

} // namespace

std::string SerialLine::text() const
{
    return std::to_string(baud) + "," + std::to_string(dataBits) + parity + std::to_string(stopBits);
}

std::optional<SerialLine> parseSerialLine(const std::string& text)
{
    const auto comma = text.find(',');
    // At most five baud digits keep the sum within unsigned, and exactly three format characters
    // must follow; "9600,7E1" has its comma at 4 and size 8.
    if (comma == std::string::npos || comma == 0 || comma > 5 || text.size() != comma + 4)
        return std::nullopt;
    // paced keeps its default, as the text carries no pacing.
    SerialLine line;
    line.baud = 0;
    for (std::size_t i = 0; i < comma; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        line.baud = line.baud * 10 + static_cast<unsigned>(text[i] - '0');
    }
    // A non-digit yields a value outside 7/8 or 1/2, which the check below rejects.
    line.dataBits = static_cast<unsigned>(text[comma + 1] - '0');
    line.parity = text[comma + 2];
    line.stopBits = static_cast<unsigned>(text[comma + 3] - '0');
    // An unlisted rate such as 9601 maps to 0 and fails here.
    const bool good = speedOfBaud(line.baud) != 0 && (line.dataBits == 7 || line.dataBits == 8)
        && (line.parity == 'N' || line.parity == 'E' || line.parity == 'O')
        && (line.stopBits == 1 || line.stopBits == 2);
    return good ? std::optional<SerialLine>(line) : std::nullopt;
}

unsigned baudOfSpeed(unsigned long speedCode)
{
    for (const auto& [baud, code] : speeds) {
        if (code == speedCode)
            return baud;
    }
    return 0;
}

unsigned long speedOfBaud(unsigned baud)
{
    for (const auto& [each, code] : speeds) {
        if (each == baud)
            return code;
    }
    return 0;
}

} // namespace signemu
