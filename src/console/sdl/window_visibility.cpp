#include "console/window_backend.h"
#include "console/window_console.h"
#include "platform/display_named.h"

bool windowCanBeSeen()
{
    // Without a named display the window module is not even loaded.
    if (!platform::displayNamed()) {
        return false;
    }
    console::WindowBackend* backend = console::windowBackend();
    return backend != nullptr && backend->windowCanBeSeen();
}
