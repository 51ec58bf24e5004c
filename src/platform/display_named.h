#pragma once

namespace platform {

// True when the environment names a display server (X11 or Wayland) that a
// window or a message box could be shown on.
bool displayNamed();

} // namespace platform
