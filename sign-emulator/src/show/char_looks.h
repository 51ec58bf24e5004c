#pragma once

#include <array>
#include <cstdint>

#include "memory/sign_model.h"
#include "show/font5x7.h"

namespace signemu {

// How the sign draws a character, from the character set and attributes in
// force (TextChar::look) on this model. Only what differs on a one-line
// 7-row face: stroke, fancy and taller sets look like the standard one there.
struct CharLook {
    bool small = false;       // five rows high, standing on the line's foot
    bool bold = false;        // strokes two columns thick, one column wider
    bool doubleWidth = false; // every column twice
    bool shadow = false;      // a shadow one LED right of and below each lit one
    bool operator==(const CharLook&) const = default;
};

CharLook charLook(std::uint8_t lookCodes, SignModel model);

// Columns a character cell draws, the gap after it not included.
int cellColumns(const CharLook& look, bool compressed);

// A character drawn in its look: bit (width - 1 - column) of a row is that column.
struct CellPicture {
    int width = 0;
    std::array<std::uint16_t, glyphHeight> lit{};
    std::array<std::uint16_t, glyphHeight> shade{}; // the shadow, where no lit LED is
};

// `compressed`: the half-width characters of compressed rotate.
CellPicture cellPicture(const Glyph& glyph, const CharLook& look, bool compressed);

} // namespace signemu
