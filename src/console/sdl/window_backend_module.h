#pragma once

#include "console/window_backend.h"

// The window system's code lives in a module of its own, loaded only when a
// window is shown, so a run that reports on the terminal never maps the
// window and sound libraries (and the dozens they pull in).
namespace console {

inline constexpr const char* windowModuleFileName = "libmarqueon_window_sdl.so";
// Installed as a private module, not a shared library for others to link:
// in the program's own folder beneath the lib folder beside bin.
inline constexpr const char* windowModuleInstalledFolder = "../lib/marqueon";
// The one function the module exports: its backend, made on first call.
inline constexpr const char* windowModuleEntryPoint = "marqueonWindowBackend";
using WindowModuleEntry = WindowBackend* (*)();

} // namespace console
