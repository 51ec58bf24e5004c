/*
 * Parses the two serial-line settings. parseLineSettings reads "BAUD,FORMAT", checking the speed
 * against a fixed list and the format character by character. parseLineAddress tries a system
 * device name first, then a URL with scheme socket or rfc2217, whose remainder splitHostPort takes
 * apart. On any bad value each of them writes one reason line into error and returns nothing.
 */
#include "settings/line_settings.h"

#include "common/reason.h"
#include "settings/serial_device_name.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace betabrite {
namespace {

// Speeds every UART and USB adapter offers that a sign of this family may be set to.
constexpr unsigned speeds[] = {1200, 2400, 4800, 9600, 19200, 38400};

// Digits only, filling the whole text; overflow fails through from_chars' error.
std::optional<unsigned> decimal(std::string_view text)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

// Fills host and port into address only on success; otherwise error gets the reason line's tail.
bool splitHostPort(std::string_view rest, LineAddress& address, std::string& error)
{
    std::string_view host;
    std::string_view port;
    if (rest.starts_with('[')) {
        auto close = rest.find(']');
        // "[::1]:10001" passes; "[::1]" or "[::1]10001" fails here.
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            error = "an IPv6 address goes in brackets followed by :PORT, e.g. [::1]:10001";
            return false;
        }
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
    } else {
        // The last colon separates the port, so any colon left in the host means an unbracketed
        // IPv6 address: "::1:10001" gives host "::1" and fails.
        auto colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            error = "the port is missing (HOST:PORT, e.g. 192.168.1.50:10001)";
            return false;
        }
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) {
            error = "an IPv6 address goes in brackets, e.g. [::1]:10001";
            return false;
        }
    }
    if (host.empty()) {
        error = "the host is missing (HOST:PORT, e.g. 192.168.1.50:10001)";
        return false;
    }
    auto number = decimal(port);
    // An empty port, such as "host:", fails decimal and gets this message.
    if (!number || *number == 0 || *number > 65535) {
        error = "the port must be a number from 1 to 65535, not '" + escapeBytes(port) + "'";
        return false;
    }
    address.host = host;
    address.port = *number;
    return true;
}

} // namespace

// Defaults give "9600,7E1"; parity is one character, so there is no separator.
std::string LineSettings::text() const
{
    return std::to_string(baud) + "," + std::to_string(dataBits) + parity + std::to_string(stopBits);
}

std::optional<LineSettings> parseLineSettings(const std::string& text, std::string& error)
{
    // One message serves every failure, naming all allowed values and the escaped input.
    const std::string rule = "BETABRITE_SIGN_LINE_SETTINGS must be BAUD,FORMAT such as 9600,7E1 (baud 1200, 2400, "
                             "4800, 9600, 19200 or 38400; format data bits 7 or 8, parity N, E or O, stop bits 1 or "
                             "2), not '"
        + escapeBytes(text) + "'";
    // The first comma splits speed from format.
    auto comma = text.find(',');
    if (comma == std::string::npos) {
        error = rule;
        return std::nullopt;
    }
    auto baud = decimal(std::string_view(text).substr(0, comma));
    const std::string format = text.substr(comma + 1);
    // The baud must be one of the listed speeds and the format exactly three characters:
    // "9600,8n1" passes this check, "9600,8N" does not.
    if (!baud || std::find(std::begin(speeds), std::end(speeds), *baud) == std::end(speeds) || format.size() != 3) {
        error = rule;
        return std::nullopt;
    }
    LineSettings settings;
    settings.baud = *baud;
    // A non-digit here gives a value that is neither 7 nor 8, so the check below rejects it.
    settings.dataBits = static_cast<unsigned>(format[0] - '0');
    // In either case, as other serial tools take it (9600,8n1).
    settings.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(format[1])));
    settings.stopBits = static_cast<unsigned>(format[2] - '0');
    // "9600,8n1" ends as 9600 baud, 8 data bits, parity N and 1 stop bit.
    const bool good = (settings.dataBits == 7 || settings.dataBits == 8)
        && (settings.parity == 'N' || settings.parity == 'E' || settings.parity == 'O')
        && (settings.stopBits == 1 || settings.stopBits == 2);
    if (!good) {
        error = rule;
        return std::nullopt;
    }
    return settings;
}

std::optional<LineAddress> parseLineAddress(const std::string& text, std::string& error)
{
    LineAddress address;
    // The user's text is escaped once and reused in every reason line.
    address.text = escapeBytes(text);
    const std::string_view view(text);
    const std::string prefix = "BETABRITE_SIGN_LINE='" + address.text + "': ";
    // A device name is taken before any scheme parsing, with kind left at device.
    if (isSerialDeviceName(text)) {
        address.path = text;
        return address;
    }
    // Without "://", the text is neither a device name nor a URL.
    const auto scheme = view.find("://");
    if (scheme == std::string_view::npos) {
        error = prefix + "give " + std::string(serialDeviceHint()) + ", socket://HOST:PORT or rfc2217://HOST:PORT";
        return std::nullopt;
    }
    const std::string_view name = view.substr(0, scheme);
    // A URL's scheme is taken in any case (RFC 3986): SOCKET://, Rfc2217://.
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered == "socket") {
        address.kind = LineAddress::Kind::socket;
    } else if (lowered == "rfc2217") {
        address.kind = LineAddress::Kind::rfc2217;
    } else {
        error = prefix + "unknown scheme '" + escapeBytes(name) + "://' (known: socket://, rfc2217://, or "
            + std::string(serialDeviceKind()) + ")";
        return std::nullopt;
    }
    std::string why;
    if (!splitHostPort(view.substr(scheme + 3), address, why)) {
        error = prefix + why;
        return std::nullopt;
    }
    return address;
}

} // namespace betabrite
