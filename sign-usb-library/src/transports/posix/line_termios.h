// The terminal settings a serial line needs for the sign: raw bytes, the chosen speed and format.
#pragma once

#include "settings/line_settings.h"

#include <termios.h>

namespace betabrite {

// The speed constant for a baud rate LineSettings allows.
speed_t speedCode(unsigned baud);

// `current` turned raw, with the line's speed, data bits, parity and stop bits, no flow control,
// modem lines ignored and a byte at a time (the link polls a non-blocking descriptor).
termios termiosFor(const termios& current, const LineSettings& line);

} // namespace betabrite
