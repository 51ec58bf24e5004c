/*
 * Picks a byte's glyph by range: the ASCII font, then the extended table up to lastExtended, then
 * the model's pictograph, else '?'.
 */
#include "show/sign_glyphs.h"

namespace signemu {

const Glyph& signGlyph(unsigned char byte, SignModel model)
{
    if (byte < firstExtended)
        return glyphFor(static_cast<char>(byte));
    if (byte <= lastExtended)
        return extendedGlyph(byte);
    const Glyph* pictograph = pictographGlyph(shownCharacter(byte, model));
    return pictograph != nullptr ? *pictograph : glyphFor('?');
}

} // namespace signemu
