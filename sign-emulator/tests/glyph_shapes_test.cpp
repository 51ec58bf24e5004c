// The glyphs the sign draws, checked against what a character's shape must
// be rather than against a copy of the glyph tables: a few glyphs of
// undoubted shape drawn here by hand, and properties that follow from the
// characters themselves (accented letters stand on their base letter under
// one mark per accent, mirrored pairs are mirror images, lines reach the
// cell's edges, letters and digits keep their heights, only the blanks are
// empty, different characters look different). No glyph of the emulated sign
// comes from a font file (tools/font/ converts the console face of marqueon
// only), so there is no font to compare with.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame_pieces.h"
#include "memory/sign_characters.h"
#include "show/line_drawing.h"
#include "show/shown_line.h"
#include "show/sign_glyphs.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using testing::eot;
using testing::head;
using testing::stx;
using Rows = std::vector<std::string>; // seven rows of five, '#' lit
using Bytes = std::vector<unsigned char>;

const std::vector<SignModel> allModels{SignModel::prism, SignModel::bb1036, SignModel::classic};

Rows rowsOf(unsigned char byte, SignModel model = SignModel::prism)
{
    const Glyph& glyph = signGlyph(byte, model);
    Rows rows(glyphHeight, std::string(glyphWidth, '.'));
    for (int row = 0; row < glyphHeight; ++row) {
        for (int column = 0; column < glyphWidth; ++column) {
            if (glyphLit(glyph, column, row))
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = '#';
        }
    }
    return rows;
}

std::string text(const Rows& rows)
{
    std::string out;
    for (const auto& row : rows)
        out += row + "\n";
    return out;
}

Rows mirrored(Rows rows)
{
    for (auto& row : rows)
        std::reverse(row.begin(), row.end());
    return rows;
}

Rows flipped(Rows rows)
{
    std::reverse(rows.begin(), rows.end());
    return rows;
}

Rows turned(const Rows& rows) { return flipped(mirrored(rows)); }

Rows slice(const Rows& rows, std::size_t from, std::size_t count)
{
    return Rows(rows.begin() + static_cast<long>(from), rows.begin() + static_cast<long>(from + count));
}

// What an accent sits on: rows 2-6. The mark: rows 0-1.
Rows base(const Rows& rows) { return slice(rows, 2, 5); }
Rows mark(const Rows& rows) { return slice(rows, 0, 2); }

// A capital five rows high, as the five-high set draws it: rows 1, 3, 4, 6 and 7 of seven.
Rows fiveHigh(const Rows& rows) { return {rows[0], rows[2], rows[3], rows[5], rows[6]}; }

bool rowLit(const std::string& row) { return row.find('#') != std::string::npos; }

bool columnLit(const Rows& rows, std::size_t column)
{
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row[column] == '#'; });
}

unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }

// Glyphs whose shape is beyond doubt on a 5x7 cell, drawn by hand.
TEST(GlyphShapes, HandDrawnGlyphsOfUndoubtedShape)
{
    const std::vector<std::pair<unsigned char, Rows>> drawn{
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
        {0x7F, {"#####", "#####", "#####", "#####", "#####", "#####", "#####"}},
        {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
        {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
        {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    };
    for (const auto& [byte, rows] : drawn)
        EXPECT_EQ(text(rowsOf(byte)), text(rows)) << "byte " << int(byte);
}

// Every character the sign draws lights something, on every model; only the
// space and the half space (0x7E) are blank.
TEST(GlyphShapes, NoCharacterIsEmptyButTheBlanks)
{
    for (const SignModel model : allModels) {
        for (int byte = 0x20; byte <= 0xFF; ++byte) {
            SignMemory memory = SignMemory::powerOn();
            memory.model = model;
            FrameDecoder decoder(memory, [](const std::string&) {});
            std::string frame = head + stx + "AA\x1b b";
            frame += static_cast<char>(byte);
            decoder.feed(frame + eot);
            const Page& page = memory.files.at('A').pages.at(0);
            ASSERT_EQ(page.chars.size(), 1u) << byte;
            const LedFrame drawn = heldFrame(expandPage(page, &memory, memory.clock, CalendarTime{}), 0);
            const bool blank = byte == ' ' || byte == 0x7E;
            EXPECT_EQ(drawn == LedFrame{}, blank) << modelName(model) << " byte " << byte;
        }
    }
}

// Pairs whose shapes are each other's mirror image, upside down, or turned half round.
TEST(GlyphShapes, MirroredPairsAreMirrorImages)
{
    const std::vector<std::pair<unsigned char, unsigned char>> mirrors{
        {'(', ')'}, {'[', ']'}, {'{', '}'}, {'<', '>'}, {'/', '\\'}, {'b', 'd'}, {0xC6, 0xC7} /* ← → */};
    for (const auto& [left, right] : mirrors)
        EXPECT_EQ(text(mirrored(rowsOf(left))), text(rowsOf(right))) << int(left) << " and " << int(right);
    const std::vector<std::pair<unsigned char, unsigned char>> upsideDown{{'!', 0xAA} /* ¡ */, {0xC4, 0xC5} /* ↑ ↓ */};
    for (const auto& [up, down] : upsideDown)
        EXPECT_EQ(text(flipped(rowsOf(up))), text(rowsOf(down))) << int(up) << " and " << int(down);
    const std::vector<std::pair<unsigned char, unsigned char>> halfTurned{{'?', 0xA8} /* ¿ */, {'6', '9'}};
    for (const auto& [one, other] : halfTurned)
        EXPECT_EQ(text(turned(rowsOf(one))), text(rowsOf(other))) << int(one) << " and " << int(other);
    // n and u within the small letters' five rows.
    EXPECT_EQ(text(turned(base(rowsOf('n')))), text(base(rowsOf('u'))));
}

TEST(GlyphShapes, SymmetricCharactersAreSymmetric)
{
    // Left to right: the letters and signs that are their own mirror image.
    for (const unsigned char byte : Bytes{'A', 'H', 'I', 'M', 'O', 'T', 'U', 'V', 'W', 'X', 'Y', '8', '"', '*', '+',
             '-', '=', '^', '|', 'o', 'v', 'w', 'x', 0x7F, 0xAC /* Θ */, 0xC4 /* ↑ */, 0xC5 /* ↓ */, 0xCA /* ⚽ */,
             0xCC /* ♥ */, 0xD3 /* ♀ */, 0xD9 /* ∞ */})
        EXPECT_EQ(text(mirrored(rowsOf(byte))), text(rowsOf(byte))) << "byte " << int(byte);
    // Top to bottom.
    for (const unsigned char byte : Bytes{'H', 'I', 'O', 'X', '-', '=', '+', ':', 0xAC /* Θ */, 0xC6 /* ← */,
             0xC7 /* → */, 0xCA /* ⚽ */, 0xD9 /* ∞ */})
        EXPECT_EQ(text(flipped(rowsOf(byte))), text(rowsOf(byte))) << "byte " << int(byte);
    // Turned half round; the small letters within their five rows.
    for (const unsigned char byte : Bytes{'H', 'I', 'N', 'O', 'S', 'X', 'Z', 0xD9 /* ∞ */})
        EXPECT_EQ(text(turned(rowsOf(byte))), text(rowsOf(byte))) << "byte " << int(byte);
    for (const char small : {'o', 'x', 'z'})
        EXPECT_EQ(text(turned(base(rowsOf(byteOf(small))))), text(base(rowsOf(byteOf(small))))) << small;
}

// Lines reach the cell's edges where the character's shape ends there.
TEST(GlyphShapes, LinesTouchTheCellEdges)
{
    const auto fullRow = [](const Rows& rows, std::size_t row) { return rows[row] == "#####"; };
    const auto fullColumn = [](const Rows& rows, std::size_t column) {
        return std::all_of(rows.begin(), rows.end(), [&](const std::string& row) { return row[column] == '#'; });
    };
    EXPECT_TRUE(fullRow(rowsOf(0xC6), 3)) << "← reaches both edges";
    EXPECT_TRUE(fullRow(rowsOf(0xC7), 3)) << "→ reaches both edges";
    EXPECT_TRUE(fullColumn(rowsOf(0xC4), 2)) << "↑ reaches top and bottom";
    EXPECT_TRUE(fullColumn(rowsOf(0xC5), 2)) << "↓ reaches top and bottom";
    // The arrows' heads are at their pointed ends: the head's row is wider than the shaft.
    EXPECT_EQ(rowsOf(0xC4)[1], ".###.");
    EXPECT_EQ(rowsOf(0xC5)[5], ".###.");
    // Slashes run corner to corner: / from bottom left to top right, \ the other way.
    const Rows slash = rowsOf('/');
    const Rows backslash = rowsOf('\\');
    for (const Rows* rows : {&slash, &backslash}) {
        EXPECT_TRUE(columnLit(*rows, 0));
        EXPECT_TRUE(columnLit(*rows, 4));
    }
    const auto firstRowLit = [](const Rows& rows, std::size_t column) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row][column] == '#')
                return row;
        }
        return rows.size();
    };
    EXPECT_GT(firstRowLit(slash, 0), firstRowLit(slash, 4));
    EXPECT_LT(firstRowLit(backslash, 0), firstRowLit(backslash, 4));
    // The box-drawing-like signs: the bars of [ ] and the sides of the solid block and the diskette.
    EXPECT_TRUE(fullColumn(rowsOf('['), 1));
    EXPECT_TRUE(fullColumn(rowsOf(']'), 3));
    for (const unsigned char byte : {0x7F, 0xD6 /* 💾 */}) {
        const Rows rows = rowsOf(byte);
        EXPECT_TRUE(fullRow(rows, 0) && fullRow(rows, 6) && fullColumn(rows, 0) && fullColumn(rows, 4)) << int(byte);
    }
}

// Capitals and digits stand the full seven rows; small letters keep to their
// five (rows 2-6), ascenders reaching the top; on one 7-row line there are no
// descenders, so g p q y are folded into the cell, dark on top.
TEST(GlyphShapes, LettersAndDigitsKeepTheirHeights)
{
    std::string fullHeight = "0123456789";
    for (char c = 'A'; c <= 'Z'; ++c)
        fullHeight += c;
    for (const char c : fullHeight) {
        const Rows rows = rowsOf(byteOf(c));
        EXPECT_TRUE(rowLit(rows[0]) && rowLit(rows[6])) << c;
    }
    for (const char c : std::string("acemnorsuvwxz")) {
        const Rows rows = rowsOf(byteOf(c));
        EXPECT_TRUE(!rowLit(rows[0]) && !rowLit(rows[1]) && rowLit(rows[2]) && rowLit(rows[6])) << c;
    }
    for (const char c : std::string("bdfhklt")) {
        const Rows rows = rowsOf(byteOf(c));
        EXPECT_TRUE(rowLit(rows[0]) && rowLit(rows[6])) << c;
    }
    for (const char c : std::string("ij")) {
        const Rows rows = rowsOf(byteOf(c));
        EXPECT_TRUE(rowLit(rows[0]) && !rowLit(rows[1])) << c << ": a dot over its stem";
    }
    for (const char c : std::string("gpqy")) {
        const Rows rows = rowsOf(byteOf(c));
        EXPECT_TRUE(!rowLit(rows[0]) && rowLit(rows[6])) << c;
    }
}

// The accents, each the same mark over every letter that carries it.
struct Accented {
    unsigned char byte;
    char letter;
};

const std::map<std::string, std::vector<Accented>> accents{
    {"acute",
        {{0x82, 'e'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'}, {0xA3, 'u'}, {0x90, 'E'}, {0xB9, 'I'}, {0xBD, 'O'},
            {0xC0, 'U'}}},
    {"grave",
        {{0x85, 'a'}, {0x8A, 'e'}, {0x8D, 'i'}, {0x95, 'o'}, {0x97, 'u'}, {0xB4, 'A'}, {0xB7, 'E'}, {0xBC, 'I'},
            {0xBF, 'O'}}},
    {"circumflex",
        {{0x83, 'a'}, {0x88, 'e'}, {0x8C, 'i'}, {0x93, 'o'}, {0x96, 'u'}, {0xB5, 'A'}, {0xB6, 'E'}, {0xBA, 'I'},
            {0xBE, 'O'}, {0xC1, 'U'}}},
    {"diaeresis",
        {{0x81, 'u'}, {0x84, 'a'}, {0x89, 'e'}, {0x8B, 'i'}, {0x94, 'o'}, {0x98, 'y'}, {0x8E, 'A'}, {0x99, 'O'},
            {0x9A, 'U'}, {0xB8, 'E'}, {0xBB, 'I'}}},
    {"tilde", {{0xA4, 'n'}, {0xB1, 'a'}, {0xA5, 'N'}, {0xB0, 'A'}, {0xB2, 'O'}, {0xB3, 'o'}}},
};

// A small letter's five rows, or a capital five rows high; N keeps its
// diagonal corner to corner; õ stands its o a row lower, four rows high, so
// that it differs from Õ.
Rows baseOf(unsigned char byte, char letter)
{
    if (byte == 0xA5)
        return {"#...#", "##..#", "#.#.#", "#..##", "#...#"};
    if (byte == 0xB3)
        return {".....", ".###.", "#...#", "#...#", ".###."};
    const Rows rows = rowsOf(byteOf(letter));
    return letter >= 'A' && letter <= 'Z' ? fiveHigh(rows) : base(rows);
}

TEST(GlyphShapes, AccentedLettersStandOnTheirLetter)
{
    for (const auto& [name, letters] : accents) {
        for (const auto& [byte, letter] : letters)
            EXPECT_EQ(text(base(rowsOf(byte))), text(baseOf(byte, letter))) << name << " " << letter;
    }
}

TEST(GlyphShapes, EachAccentIsOneMarkOfItsShape)
{
    std::map<std::string, Rows> marks;
    for (const auto& [name, letters] : accents) {
        marks[name] = mark(rowsOf(letters.front().byte));
        for (const auto& [byte, letter] : letters)
            EXPECT_EQ(text(mark(rowsOf(byte))), text(marks[name])) << name << " over " << letter;
    }
    const auto leftmost = [](const std::string& row) { return row.find('#'); };
    const auto rightmost = [](const std::string& row) { return row.rfind('#'); };
    const Rows& acute = marks["acute"];
    ASSERT_TRUE(rowLit(acute[0]) && rowLit(acute[1]));
    EXPECT_GT(leftmost(acute[0]), rightmost(acute[1])) << "an acute accent rises to the right";
    EXPECT_EQ(text(marks["grave"]), text(mirrored(acute))) << "a grave accent is an acute one mirrored";
    const Rows& circumflex = marks["circumflex"];
    EXPECT_EQ(text(mirrored(circumflex)), text(circumflex));
    EXPECT_TRUE(
        leftmost(circumflex[1]) < leftmost(circumflex[0]) && rightmost(circumflex[0]) < rightmost(circumflex[1]))
        << "a circumflex is a peak";
    const Rows& diaeresis = marks["diaeresis"];
    EXPECT_EQ(text(mirrored(diaeresis)), text(diaeresis));
    EXPECT_EQ(std::count(diaeresis[0].begin(), diaeresis[0].end(), '#'), 2) << "two dots side by side";
    EXPECT_EQ(diaeresis[0].find("##"), std::string::npos) << "two dots apart";
    EXPECT_FALSE(rowLit(diaeresis[1]));
    const Rows& tilde = marks["tilde"];
    EXPECT_TRUE(rowLit(tilde[0]) && rowLit(tilde[1]) && text(mirrored(tilde)) != text(tilde)) << "a wave";
    // Every mark differs from every other.
    for (const auto& [one, rows] : marks) {
        for (const auto& [other, otherRows] : marks)
            EXPECT_TRUE(one == other || rows != otherRows) << one << " and " << other;
    }
}

// The other letters with marks: a ring over a, and A; a cedilla under c and C;
// a stroke through o and O; a bar across O (Θ).
TEST(GlyphShapes, LettersWithRingsStrokesAndCedillas)
{
    const auto covers = [](const Rows& outer, const Rows& inner) {
        for (std::size_t row = 0; row < inner.size(); ++row) {
            for (std::size_t column = 0; column < glyphWidth; ++column) {
                if (inner[row][column] == '#' && outer[row][column] != '#')
                    return false;
            }
        }
        return true;
    };
    EXPECT_EQ(text(base(rowsOf(0x86))), text(base(rowsOf('a')))) << "å is an a";
    EXPECT_TRUE(covers(rowsOf(0xAD), rowsOf('O'))) << "Ø is an O struck through";
    EXPECT_TRUE(covers(rowsOf(0xAE), rowsOf('o'))) << "ø is an o struck through";
    EXPECT_TRUE(covers(rowsOf(0xAC), rowsOf('O'))) << "Θ is an O with a bar";
    EXPECT_EQ(rowsOf(0xAC)[3], "#####");
    EXPECT_EQ(text(slice(rowsOf(0x80), 5, 2)), text(slice(rowsOf(0x87), 5, 2))) << "Ç and ç share their cedilla";
    EXPECT_EQ(rowsOf(0xA6)[6], "#####") << "ª is underlined";
    EXPECT_EQ(rowsOf(0xA7)[6], "#####") << "º is underlined";
    EXPECT_EQ(text(slice(rowsOf(0xA7), 0, 5)), text(slice(base(rowsOf('o')), 0, 5))) << "º is a raised o";
    EXPECT_EQ(text(slice(rowsOf(0xA6), 0, 5)), text(slice(base(rowsOf('a')), 0, 5))) << "ª is a raised a";
    // The degree sign: a small ring at the top, nothing under it.
    const Rows degree = rowsOf(0xA9);
    EXPECT_TRUE(rowLit(degree[0]) && !rowLit(degree[4]) && !rowLit(degree[5]) && !rowLit(degree[6]));
}

// The pictographs by what they show.
TEST(GlyphShapes, PictographsShowTheirThing)
{
    const Rows female = rowsOf(0xD3);
    const Rows male = rowsOf(0xD4);
    EXPECT_EQ(female.back(), "..#..") << "♀ stands on the foot of its cross";
    EXPECT_EQ(male.front()[4], '#') << "♂ points to the top right";
    EXPECT_NE(text(mirrored(male)), text(male));
    const Rows pacMan = rowsOf(0xC8);
    EXPECT_EQ(text(flipped(pacMan)), text(pacMan));
    for (const std::size_t row : {2u, 3u, 4u})
        EXPECT_EQ(pacMan[row][4], '.') << "ᗧ opens its mouth to the right";
    const Rows heart = rowsOf(0xCC);
    std::size_t lowest = 0;
    for (std::size_t row = 0; row < heart.size(); ++row)
        lowest = rowLit(heart[row]) ? row : lowest;
    EXPECT_EQ(std::count(heart[lowest].begin(), heart[lowest].end(), '#'), 1) << "♥ ends in a point";
    const Rows copyright = rowsOf(0xD2);
    EXPECT_TRUE(columnLit(slice(copyright, 1, 5), 0) && columnLit(slice(copyright, 1, 5), 4)) << "© is ringed";
    EXPECT_EQ(text(flipped(copyright)), text(copyright));
    const Rows euro = rowsOf(0xC2);
    EXPECT_EQ(text(flipped(euro)), text(euro)) << "€: a C with two bars";
}

// Characters the table names differently look different, on every model,
// but for the few that a cell of five by seven cannot tell apart: small and
// capital O under the same accent (accented capitals stand five rows high).
TEST(GlyphShapes, DifferentCharactersLookDifferent)
{
    const std::vector<std::pair<char32_t, char32_t>> alike{{U'ó', U'Ó'}, {U'ô', U'Ô'}, {U'ò', U'Ò'}, {U'ö', U'Ö'}};
    for (const SignModel model : allModels) {
        std::map<Glyph, char32_t> seen;
        for (int byte = 0x21; byte <= 0xFF; ++byte) {
            const auto b = static_cast<unsigned char>(byte);
            if (b == 0x7E)
                continue; // the half space
            const char32_t shows = shownCharacter(b, model);
            const auto [where, added] = seen.emplace(signGlyph(b, model), shows);
            const char32_t other = where->second;
            const bool allowed
                = other == shows || std::find(alike.begin(), alike.end(), std::make_pair(other, shows)) != alike.end();
            EXPECT_TRUE(added || allowed)
                << modelName(model) << " byte " << byte << " looks like U+" << std::hex << static_cast<unsigned>(other);
        }
    }
}

// The extended characters are drawn alike on every model.
TEST(GlyphShapes, ExtendedCharactersAlikeOnEveryModel)
{
    for (int byte = 0x80; byte <= 0xC1; ++byte) {
        for (const SignModel model : allModels)
            EXPECT_EQ(
                text(rowsOf(static_cast<unsigned char>(byte), model)), text(rowsOf(static_cast<unsigned char>(byte))));
    }
}

} // namespace
} // namespace signemu
