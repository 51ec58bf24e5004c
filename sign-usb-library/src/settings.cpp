/*
 * Reads the sign's settings from the environment: a socket path, an optional USB bus address, a
 * serial number and a timeout. The first bad value gets one reason line on standard error and
 * yields no settings.
 */
#include "settings.h"

#include "reason.h"

#include <charconv>
#include <cstdlib>

namespace betabrite {
namespace {

// The whole text must be digits within max: "12ms" fails because parsing stops early, "-1" is
// rejected, and overflow fails through from_chars' error.
std::optional<unsigned> parseUnsigned(const std::string& text, unsigned max)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || value > max)
        return std::nullopt;
    return value;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads the same as an empty one.
    return value ? value : "";
}

} // namespace

// "1:11" gives bus 1, address 11; "0:5", "1:128" or a missing colon give nothing.
std::optional<BusAddress> parseBusAddress(const std::string& text)
{
    auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // USB bus and device numbers both fit in a byte; address 0 is never assigned.
    auto bus = parseUnsigned(text.substr(0, colon), 255);
    auto address = parseUnsigned(text.substr(colon + 1), 127);
    if (!bus || !address || *bus == 0 || *address == 0)
        return std::nullopt;
    return BusAddress{static_cast<int>(*bus), static_cast<int>(*address)};
}

std::optional<Settings> readSettings()
{
    Settings settings;
    settings.socketPath = environment("BETABRITE_SIGN_SOCKET");

    if (auto device = environment("BETABRITE_SIGN_DEVICE"); !device.empty()) {
        settings.busAddress = parseBusAddress(device);
        if (!settings.busAddress) {
            tellReason("BETABRITE_SIGN_DEVICE must be BUS:ADDRESS in decimal (e.g. 1:11), not '" + device + "'");
            return std::nullopt;
        }
    }
    if (auto serial = environment("BETABRITE_SIGN_SERIAL"); !serial.empty()) {
        settings.serial = serial;
    }
    // Unset leaves the default timeout; a set value must be 1 to 600000.
    if (auto timeout = environment("BETABRITE_SIGN_TIMEOUT_MS"); !timeout.empty()) {
        auto value = parseUnsigned(timeout, 600000);
        if (!value || *value == 0) {
            tellReason("BETABRITE_SIGN_TIMEOUT_MS must be milliseconds between 1 and 600000, not '" + timeout + "'");
            return std::nullopt;
        }
        settings.timeoutMs = *value;
    }
    return settings;
}

} // namespace betabrite
