#pragma once

#include "console/window_backend.h"

// The window system's code lives in a module of its own, loaded only when a
// window is shown, so a run that reports on the terminal never maps the
// window and sound libraries (and the dozens they pull in).
namespace console {

inline constexpr const char* windowModuleFileName = "libmarqueon_window_sdl.so";
// Installed as a private module, not a shared library for others to link:
// in the program's own folder beneath the library folder, this way from bin.
#ifndef MARQUEON_WINDOW_MODULE_FOLDER
#define MARQUEON_WINDOW_MODULE_FOLDER "../lib/marqueon"
#endif
inline constexpr const char* windowModuleInstalledFolder = MARQUEON_WINDOW_MODULE_FOLDER;
// The one function the module exports: its backend, made on first call.
inline constexpr const char* windowModuleEntryPoint = "marqueonWindowBackend";
using WindowModuleEntry = WindowBackend* (*)();

} // namespace console
