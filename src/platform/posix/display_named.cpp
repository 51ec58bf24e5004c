/*
 * Reports a display when DISPLAY or WAYLAND_DISPLAY is set and non-empty; an empty value counts as
 * unset.
 */
#include "platform/display_named.h"

#include <cstdlib>
#include <initializer_list>

namespace platform {

bool displayNamed()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace platform
