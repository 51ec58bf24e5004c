// The pictographs 0xC2-0xD9, drawn for this emulator in the 5x7 cell. Which
// of them a model has, and in what order, is the character table's business
// (memory/sign_characters.h); here each is drawn by what it shows.

#include "show/sign_glyphs.h"

#include "show/glyph_art.h"

namespace signemu {
namespace {

struct Pictograph {
    char32_t shows;
    Glyph glyph;
};

constexpr std::array<Pictograph, 23> pictographs{{
    {U'€', glyphArt({"..###", ".#...", "####.", ".#...", "####.", ".#...", "..###"})},
    {U'↑', glyphArt({"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."})},
    {U'↓', glyphArt({"..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."})},
    {U'←', glyphArt({".....", "..#..", ".#...", "#####", ".#...", "..#..", "....."})},
    {U'→', glyphArt({".....", "..#..", "...#.", "#####", "...#.", "..#..", "....."})},
    {U'ᗧ', glyphArt({".###.", "#####", "###..", "##...", "###..", "#####", ".###."})},          // Pac-Man
    {U'⛵', glyphArt({"..#..", "..##.", "..###", "..#..", "#####", ".###.", "....."})},          // sailboat
    {U'⚽', glyphArt({".....", ".###.", "#.#.#", "##.##", "#.#.#", ".###.", "....."})},          // ball
    {U'☎', glyphArt({".....", "#####", "#...#", ".###.", "##.##", "#####", "....."})},          // telephone
    {U'♥', glyphArt({".....", ".#.#.", "#####", "#####", ".###.", "..#..", "....."})},          // heart
    {U'\U0001F697', glyphArt({".....", ".....", ".###.", "#.#.#", "#####", ".#.#.", "....."})}, // car
    {U'♿', glyphArt({"...#.", ".....", "..##.", "..#..", ".####", "#...#", ".###."})},          // handicap
    {U'\U0001F98F', glyphArt({".....", "#....", "##.#.", ".####", "#####", ".#.#.", "....."})}, // rhino
    {U'☕', glyphArt({"..#..", ".....", "####.", "#..##", "#..##", "####.", "....."})},          // mug
    {U'\U0001F4E1', glyphArt({"#....", "##...", "#.#.#", "#..#.", ".####", "...#.", "..###"})}, // satellite dish
    {U'©', glyphArt({".###.", "#...#", "#.###", "#.#.#", "#.###", "#...#", ".###."})},
    {U'♀', glyphArt({".###.", "#...#", "#...#", ".###.", "..#..", ".###.", "..#.."})},
    {U'♂', glyphArt({"..###", "...##", "..#.#", ".##..", "#..#.", "#..#.", ".##.."})},
    {U'\U0001F37E', glyphArt({"..#..", "..#..", ".###.", ".###.", ".#.#.", ".###.", ".###."})}, // bottle
    {U'\U0001F4BE', glyphArt({"#####", "#.#.#", "#####", "#...#", "#.#.#", "#...#", "#####"})}, // diskette
    {U'\U0001F5A8', glyphArt({".###.", ".#.#.", "#####", "#...#", "#####", ".#.#.", ".###."})}, // printer
    {U'♪', glyphArt({"..##.", "..#.#", "..#..", "..#..", ".##..", "###..", ".#..."})},          // note
    {U'∞', glyphArt({".....", ".....", ".#.#.", "#.#.#", ".#.#.", ".....", "....."})},
}};

} // namespace

const Glyph* pictographGlyph(char32_t shows)
{
    for (const auto& each : pictographs) {
        if (each.shows == shows)
            return &each.glyph;
    }
    return nullptr;
}

} // namespace signemu
