#pragma once

namespace platform {

// Keeps the system sound library's own diagnostics (ALSA's "ALSA lib ..."
// lines when no sound device exists) off standard error. Call before the
// sound device is opened; opening still fails or works as before, and the
// caller hears of a failure through its own API. Does nothing where that
// library is not installed.
void quietSoundLibrary();

} // namespace platform
