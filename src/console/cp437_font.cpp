#include "console/cp437_font.h"

namespace console {

namespace {
// Built into the program so that no font file is needed at run time.
constexpr std::array<Glyph, 256> glyphs{{
#include "console/cp437_font_glyphs.inc"
}};
} // namespace

const Glyph& cp437Glyph(std::uint8_t code) { return glyphs[code]; }

} // namespace console
