#include "settings.h"

#include "reason.h"

#include <charconv>
#include <cstdlib>

namespace betabrite {
namespace {

std::optional<unsigned> parse_unsigned(const std::string& text, unsigned max)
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
    return value ? value : "";
}

} // namespace

std::optional<BusAddress> parse_bus_address(const std::string& text)
{
    auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // USB bus and device numbers both fit in a byte; address 0 is never assigned.
    auto bus = parse_unsigned(text.substr(0, colon), 255);
    auto address = parse_unsigned(text.substr(colon + 1), 127);
    if (!bus || !address || *bus == 0 || *address == 0)
        return std::nullopt;
    return BusAddress{static_cast<int>(*bus), static_cast<int>(*address)};
}

std::optional<Settings> read_settings()
{
    Settings settings;
    settings.socket_path = environment("BETABRITE_SIGN_SOCKET");

    if (auto device = environment("BETABRITE_SIGN_DEVICE"); !device.empty()) {
        settings.bus_address = parse_bus_address(device);
        if (!settings.bus_address) {
            tell_reason("BETABRITE_SIGN_DEVICE must be BUS:ADDRESS in decimal (e.g. 1:11), not '" + device + "'");
            return std::nullopt;
        }
    }
    if (auto serial = environment("BETABRITE_SIGN_SERIAL"); !serial.empty()) {
        settings.serial = serial;
    }
    if (auto timeout = environment("BETABRITE_SIGN_TIMEOUT_MS"); !timeout.empty()) {
        auto value = parse_unsigned(timeout, 600000);
        if (!value || *value == 0) {
            tell_reason("BETABRITE_SIGN_TIMEOUT_MS must be milliseconds between 1 and 600000, not '" + timeout + "'");
            return std::nullopt;
        }
        settings.timeout_ms = *value;
    }
    return settings;
}

} // namespace betabrite
