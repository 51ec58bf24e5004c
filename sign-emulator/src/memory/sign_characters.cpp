#include "memory/sign_characters.h"

#include <array>
#include <cstddef>

namespace signemu {
namespace {

constexpr char32_t unknown = U'?';

// 0x80-0xC1. 0x80-0xA8 follow IBM code page 437 and 0xA9 is the degree
// sign, as the peers and their signs agree; ¡ θ Θ come next in the order the
// peers list them. Past Θ no peer gives the order: the rest are letters
// Western European text needs that the range lacks, our choice.
constexpr std::array<char32_t, lastExtended - firstExtended + 1> extended{
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å', // 0x80
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ', // 0x90
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'°', U'¡', U'θ', U'Θ', U'Ø', U'ø', U'ß', // 0xA0
    U'Ã', U'ã', U'Õ', U'õ', U'À', U'Â', U'Ê', U'È', U'Ë', U'Í', U'Î', U'Ï', U'Ì', U'Ó', U'Ô', U'Ò', // 0xB0
    U'Ú', U'Û',                                                                                     // 0xC0
};

// 0xC2-0xD9 on the Prism: the euro sign, one code no peer names, then the
// pictographs of the 0x08 0x64-0x79 codes, female before male as the Prism's
// users report.
constexpr std::array<char32_t, lastPictograph - firstPictograph + 1> prismPictographs{
    U'€',
    unknown,
    U'↑',
    U'↓',
    U'←',
    U'→',
    U'ᗧ',          // Pac-Man
    U'⛵',          // sailboat
    U'⚽',          // ball
    U'☎',          // telephone
    U'♥',          // heart
    U'\U0001F697', // car
    U'♿',          // handicap
    U'\U0001F98F', // rhino
    U'☕',          // mug
    U'\U0001F4E1', // satellite dish
    U'©',
    U'♀',
    U'♂',
    U'\U0001F37E', // bottle
    U'\U0001F4BE', // diskette
    U'\U0001F5A8', // printer
    U'♪',          // note
    U'∞',
};

constexpr std::size_t femaleAt = 0xD3 - firstPictograph;
constexpr std::size_t maleAt = 0xD4 - firstPictograph;

char32_t pictograph(unsigned char byte, SignModel model)
{
    const std::size_t at = byte - firstPictograph;
    switch (model) {
    case SignModel::prism:
        return prismPictographs[at];
    case SignModel::bb1036:
        // The printed order: male first; no euro sign.
        if (at == femaleAt)
            return U'♂';
        if (at == maleAt)
            return U'♀';
        return at == 0 ? unknown : prismPictographs[at];
    case SignModel::classic:
        break;
    }
    return unknown;
}

using Utf8Table = std::array<std::string, 256>;

Utf8Table makeTable(SignModel model)
{
    Utf8Table table;
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        appendUtf8(table[byte], shownCharacter(static_cast<unsigned char>(byte), model));
    return table;
}

} // namespace

char32_t shownCharacter(unsigned char byte, SignModel model)
{
    if (byte < 0x20)
        return U'\uFFFD'; // a code, never a character
    if (byte < 0x7E)
        return byte;
    if (byte == 0x7E)
        return U'\u2009'; // half space
    if (byte == 0x7F)
        return U'█';
    if (byte <= lastExtended)
        return extended[byte - firstExtended];
    if (byte <= lastPictograph)
        return pictograph(byte, model);
    return unknown;
}

std::string_view shownUtf8(unsigned char byte, SignModel model)
{
    static const std::array<Utf8Table, 3> tables{
        makeTable(SignModel::prism), makeTable(SignModel::bb1036), makeTable(SignModel::classic)};
    return tables[static_cast<std::size_t>(model)][byte];
}

void appendShownText(std::string& out, std::string_view bytes, SignModel model)
{
    for (const char c : bytes)
        out += shownUtf8(static_cast<unsigned char>(c), model);
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace signemu
