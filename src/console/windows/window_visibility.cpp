#include "console/window_console.h"

// A desktop program on Windows always has a desktop to show its window on.
bool windowCanBeSeen() { return true; }
