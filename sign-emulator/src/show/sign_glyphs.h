#pragma once

#include "memory/sign_characters.h"
#include "memory/sign_model.h"
#include "show/font5x7.h"

namespace signemu {

// The glyph the sign draws for a byte of text on this model: ASCII, the
// extended characters, the pictographs, and '?' for a byte the model has no
// character for. The one place every face (window, PNG, terminal,
// animation) takes its characters from.
const Glyph& signGlyph(unsigned char byte, SignModel model);

// The extended characters 0x80-0xC1 (extended_glyphs.cpp).
const Glyph& extendedGlyph(unsigned char byte);

// The pictograph that shows this character, or null (pictograph_glyphs.cpp).
const Glyph* pictographGlyph(char32_t shows);

} // namespace signemu
