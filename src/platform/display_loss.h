#pragma once

namespace platform {

// Called on the thread that found the display server gone; it must not
// return.
using DisplayLostHandler = void (*)();

// When the connection to the X server breaks, Xlib's own reaction is to end
// the whole process with status 1 from inside whatever call noticed, cutting
// short a frame the run is writing. After this, `handler` runs instead. Call
// it once the display is open (it acts on the X library the window system
// loaded; without one, as on Wayland, it does nothing). A forked child
// showing a message box keeps the usual reaction.
void handleDisplayLoss(DisplayLostHandler handler);

} // namespace platform
