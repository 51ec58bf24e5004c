// Every environment setting the library reads, with what it chooses: the one list. The settings
// code takes each name through settingName(), so a name outside the list stops the build; the
// test environment (cmake/sign_settings.cmake) unsets each listed name for every test, and reads
// them from here, one {"NAME", "meaning"} to a line.
#pragma once

#include <string_view>

namespace betabrite {

struct SettingName {
    const char* name;
    const char* meaning;
};

inline constexpr SettingName signSettings[] = {
    {"BETABRITE_SIGN_SOCKET", "the emulated sign's Unix socket, in place of USB"},
    {"BETABRITE_SIGN_DEVICE", "the USB sign at this BUS:ADDRESS"},
    {"BETABRITE_SIGN_SERIAL", "the USB sign with this serial number"},
    {"BETABRITE_SIGN_TIMEOUT_MS", "how long an open or a write waits for the sign"},
    {"BETABRITE_SIGN_GAP_MS", "least time between two writes"},
    {"BETABRITE_SIGN_SETTLE_MS", "least time after a memory configuration"},
    {"BETABRITE_SIGN_LINE", "a sign on a serial line or behind a TCP serial server, in place of USB"},
    {"BETABRITE_SIGN_LINE_SETTINGS", "the serial line's baud and format"},
    {"BETABRITE_SIGN_VERIFY", "read each write back"},
    {"BETABRITE_SIGN_KEEP_CONFIGURATION", "leave a memory configuration unsent when the sign holds it"},
};

// Not constexpr: reached only for a name outside the list, where it stops the build.
const char* unlistedSetting();

// `name` as the list has it; a name that is not listed does not compile.
consteval const char* settingName(std::string_view name)
{
    for (const auto& setting : signSettings) {
        if (name == setting.name)
            return setting.name;
    }
    return unlistedSetting();
}

} // namespace betabrite
