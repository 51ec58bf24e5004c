// The sign settings a test starts from: none, whatever the user exported. The names come from
// the library's own list, so a setting added there is cleared here too.
#pragma once

#include "settings/setting_names.h"

#include <cstdlib>

// Unsets every sign setting: the library takes its defaults (real USB, the usual pauses).
inline void unsetSignSettings()
{
    for (const auto& setting : betabrite::signSettings)
        unsetenv(setting.name);
}

// Makes every sign setting empty, which the library reads as not set. For programs whose other
// threads read the environment at any time: replacing a value moves nothing under such a reader,
// adding or removing a variable may (see usb_test_fixture.h).
inline void emptySignSettings()
{
    for (const auto& setting : betabrite::signSettings)
        setenv(setting.name, "", 1);
}
