#include "settings/settings.h"

#include "common/reason.h"
#include "settings/setting_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace betabrite {
namespace {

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
    return value ? value : "";
}

// A number of milliseconds between `least` and `most`; the old value stays when the setting is empty.
bool readMilliseconds(const char* name, unsigned least, unsigned most, unsigned& value)
{
    auto text = environment(name);
    if (text.empty())
        return true;
    auto parsed = parseUnsigned(text, most);
    if (!parsed || *parsed < least) {
        tellReason(std::string(name) + " must be milliseconds between " + std::to_string(least) + " and "
            + std::to_string(most) + ", not '" + escapeBytes(text) + "'");
        return false;
    }
    value = *parsed;
    return true;
}

// The line and its settings; false (told) on a bad value or one that clashes with the socket.
bool readLine(Settings& settings)
{
    std::string error;
    if (auto text = environment(settingName("BETABRITE_SIGN_LINE_SETTINGS")); !text.empty()) {
        auto parsed = parseLineSettings(text, error);
        if (!parsed) {
            tellReason(error);
            return false;
        }
        settings.lineSettings = *parsed;
        settings.lineSettingsGiven = true;
    }
    auto text = environment(settingName("BETABRITE_SIGN_LINE"));
    if (text.empty())
        return true;
    if (!settings.socketPath.empty()) {
        tellReason("BETABRITE_SIGN_SOCKET and BETABRITE_SIGN_LINE are both set; unset one (the socket is the "
                   "emulated sign, the line a sign on a serial line or the network)");
        return false;
    }
    settings.line = parseLineAddress(text, error);
    if (!settings.line)
        tellReason(error);
    return settings.line.has_value();
}

// The words for on and off, in any case, as shell scripts and other tools write them.
std::optional<bool> switchValue(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* on : {"1", "yes", "true", "on"}) {
        if (text == on)
            return true;
    }
    for (const char* off : {"0", "no", "false", "off"}) {
        if (text == off)
            return false;
    }
    return std::nullopt;
}

// A switch setting: unset is off; false (told) on a word outside the set. `meaning` says what on does.
bool readSwitch(const char* name, const char* meaning, bool& on)
{
    auto text = environment(name);
    on = false;
    if (text.empty())
        return true;
    const auto value = switchValue(text);
    if (!value) {
        tellReason(std::string(name) + " must be 1, yes, true or on (" + meaning
            + ") or 0, no, false or off, in any case, not '" + escapeBytes(text) + "'");
        return false;
    }
    on = *value;
    return true;
}

bool readVerify(Settings& settings)
{
    bool verify = false;
    if (!readSwitch(settingName("BETABRITE_SIGN_VERIFY"), "read each write back", verify))
        return false;
    if (!verify)
        return true;
    if (settings.socketPath.empty() && !settings.line) {
        tellReason("BETABRITE_SIGN_VERIFY works only on a serial line or the network (BETABRITE_SIGN_LINE) or the "
                   "emulated sign: how a sign answers reads over USB is not known; unset it for USB");
        return false;
    }
    settings.verify = true;
    return true;
}

bool readKeepConfiguration(Settings& settings)
{
    bool keep = false;
    if (!readSwitch(settingName("BETABRITE_SIGN_KEEP_CONFIGURATION"), "keep a table the sign holds", keep))
        return false;
    if (!keep)
        return true;
    // The sign must answer a read of its table. Over USB no one knows whether it does, and the
    // emulated sign's socket stands in for a USB sign.
    if (!settings.line) {
        tellReason("BETABRITE_SIGN_KEEP_CONFIGURATION works only on a serial line or the network "
                   "(BETABRITE_SIGN_LINE), where the sign answers reads; unset it for USB and the emulated sign's "
                   "socket");
        return false;
    }
    settings.keepConfiguration = true;
    return true;
}

} // namespace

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
    settings.socketPath = environment(settingName("BETABRITE_SIGN_SOCKET"));
    // The program changes to its own folder first, so a relative path would point somewhere else.
    if (!settings.socketPath.empty() && settings.socketPath.front() != '/') {
        tellReason("BETABRITE_SIGN_SOCKET must be an absolute path (starting with /), not '"
            + escapeBytes(settings.socketPath) + "'");
        return std::nullopt;
    }

    if (auto device = environment(settingName("BETABRITE_SIGN_DEVICE")); !device.empty()) {
        settings.busAddress = parseBusAddress(device);
        if (!settings.busAddress) {
            tellReason(
                "BETABRITE_SIGN_DEVICE must be BUS:ADDRESS in decimal (e.g. 1:11), not '" + escapeBytes(device) + "'");
            return std::nullopt;
        }
    }
    if (auto serial = environment(settingName("BETABRITE_SIGN_SERIAL")); !serial.empty()) {
        settings.serial = serial;
    }
    if (!readMilliseconds(settingName("BETABRITE_SIGN_TIMEOUT_MS"), 1, 600000, settings.timeoutMs)
        || !readMilliseconds(settingName("BETABRITE_SIGN_GAP_MS"), 0, 60000, settings.gapMs)
        || !readMilliseconds(settingName("BETABRITE_SIGN_SETTLE_MS"), 0, 60000, settings.settleMs)
        || !readLine(settings) || !readVerify(settings) || !readKeepConfiguration(settings)) {
        return std::nullopt;
    }
    return settings;
}

} // namespace betabrite
