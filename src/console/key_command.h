#pragma once

namespace console {

// What a key press asks of the report window.
enum class KeyCommand {
    breakRun,         // Break (arrives as Ctrl+Pause on X11) or Ctrl+Scroll Lock
    pauseRun,         // Pause or Ctrl+Num Lock
    toggleFullScreen, // Alt+Enter
    modifierOnly,     // Shift, Ctrl, Alt and the like on their own
    otherKey,
};

} // namespace console
