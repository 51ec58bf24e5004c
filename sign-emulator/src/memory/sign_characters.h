#pragma once

#include <string>
#include <string_view>

#include "memory/sign_model.h"

namespace signemu {

// The sign's character table: each byte of a text as the Unicode character
// the sign shows for it. 0x20-0x7D are ASCII, 0x7E a half space, 0x7F a solid
// block, 0x80-0xC1 the extended characters (accented letters, currency, degree
// and the rest), 0xC2-0xD9 the pictographs on the models that have them. A
// byte the model has no character for shows as '?', as signs do.

// The extended characters start here; 0x08 followed by a byte b stands for b + 0x60.
inline constexpr unsigned char firstExtended = 0x80;
inline constexpr unsigned char lastExtended = 0xC1;
inline constexpr unsigned char firstPictograph = 0xC2;
inline constexpr unsigned char lastPictograph = 0xD9;

char32_t shownCharacter(unsigned char byte, SignModel model);

// The shown character as UTF-8; each is 1 to 4 bytes.
std::string_view shownUtf8(unsigned char byte, SignModel model);

// The bytes as the shown characters, in UTF-8, added to `out`.
void appendShownText(std::string& out, std::string_view bytes, SignModel model);

// One code point as UTF-8, added to `out`.
void appendUtf8(std::string& out, char32_t code);

} // namespace signemu
