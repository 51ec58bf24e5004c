#pragma once

#include <cstdint>

// The Unicode character that shows the same picture as a code page 437
// glyph, for showing the report's bytes on a UTF-8 terminal. Code 0, an
// empty cell on a PC screen, maps to a blank.
char32_t cp437ToUnicode(std::uint8_t code);
