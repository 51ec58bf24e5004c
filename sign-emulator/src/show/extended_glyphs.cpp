// The sign's extended characters 0x80-0xC1, drawn for this emulator in the
// 5x7 cell of the rest of the font: accented letters stand five rows high
// under their marks.

#include "show/sign_glyphs.h"

#include "show/glyph_art.h"

namespace signemu {
namespace {

constexpr MarkRows acute{"...#.", "..#.."};
constexpr MarkRows grave{".#...", "..#.."};
constexpr MarkRows circumflex{"..#..", ".#.#."};
constexpr MarkRows diaeresis{".#.#.", "....."};
constexpr MarkRows tilde{".##.#", "#..#."};

constexpr LetterRows smallA{".###.", "....#", ".####", "#...#", ".####"};
constexpr LetterRows smallE{".###.", "#...#", "#####", "#....", ".###."};
constexpr LetterRows smallI{".##..", "..#..", "..#..", "..#..", ".###."};
constexpr LetterRows smallO{".###.", "#...#", "#...#", "#...#", ".###."};
constexpr LetterRows smallU{"#...#", "#...#", "#...#", "#..##", ".##.#"};
constexpr LetterRows smallN{"#.##.", "##..#", "#...#", "#...#", "#...#"};
constexpr LetterRows smallY{"#...#", "#...#", ".####", "....#", ".###."};
constexpr LetterRows capitalA{".###.", "#...#", "#####", "#...#", "#...#"};
constexpr LetterRows capitalE{"#####", "#....", "####.", "#....", "#####"};
constexpr LetterRows capitalI{".###.", "..#..", "..#..", "..#..", ".###."};
constexpr LetterRows capitalO{".###.", "#...#", "#...#", "#...#", ".###."};
constexpr LetterRows capitalU{"#...#", "#...#", "#...#", "#...#", ".###."};
constexpr LetterRows capitalN{"#...#", "##..#", "#.#.#", "#..##", "#...#"};

constexpr std::array<Glyph, lastExtended - firstExtended + 1> glyphs{{
    glyphArt({".###.", "#...#", "#....", "#...#", ".###.", "..#..", ".##.."}), // 0x80 Ç
    markedGlyph(diaeresis, smallU),                                            // 0x81 ü
    markedGlyph(acute, smallE),                                                // 0x82 é
    markedGlyph(circumflex, smallA),                                           // 0x83 â
    markedGlyph(diaeresis, smallA),                                            // 0x84 ä
    markedGlyph(grave, smallA),                                                // 0x85 à
    glyphArt({".###.", ".#.#.", ".###.", "....#", ".####", "#...#", ".####"}), // 0x86 å: a ring closed by the a
    glyphArt({".....", ".###.", "#....", "#...#", ".###.", "..#..", ".##.."}), // 0x87 ç
    markedGlyph(circumflex, smallE),                                           // 0x88 ê
    markedGlyph(diaeresis, smallE),                                            // 0x89 ë
    markedGlyph(grave, smallE),                                                // 0x8A è
    markedGlyph(diaeresis, smallI),                                            // 0x8B ï
    markedGlyph(circumflex, smallI),                                           // 0x8C î
    markedGlyph(grave, smallI),                                                // 0x8D ì
    markedGlyph(diaeresis, capitalA),                                          // 0x8E Ä
    glyphArt({"..#..", ".#.#.", "..#..", ".#.#.", "#...#", "#####", "#...#"}), // 0x8F Å
    markedGlyph(acute, capitalE),                                              // 0x90 É
    glyphArt({".....", ".....", "##.#.", "..#.#", ".####", "#.#..", ".#.##"}), // 0x91 æ
    glyphArt({".####", "#.#..", "#.#..", "#####", "#.#..", "#.#..", "#.###"}), // 0x92 Æ
    markedGlyph(circumflex, smallO),                                           // 0x93 ô
    markedGlyph(diaeresis, smallO),                                            // 0x94 ö
    markedGlyph(grave, smallO),                                                // 0x95 ò
    markedGlyph(circumflex, smallU),                                           // 0x96 û
    markedGlyph(grave, smallU),                                                // 0x97 ù
    markedGlyph(diaeresis, smallY),                                            // 0x98 ÿ
    markedGlyph(diaeresis, capitalO),                                          // 0x99 Ö
    markedGlyph(diaeresis, capitalU),                                          // 0x9A Ü
    glyphArt({"..#..", ".####", "#.#..", "#.#..", "#.#..", ".####", "..#.."}), // 0x9B ¢
    glyphArt({"..##.", ".#..#", ".#...", "###..", ".#...", ".#..#", "#.##."}), // 0x9C £
    glyphArt({"#...#", ".#.#.", "..#..", "#####", "..#..", "#####", "..#.."}), // 0x9D ¥
    glyphArt({"##...", "#.#..", "##.#.", "#.###", "#..#.", "#..#.", "#...#"}), // 0x9E ₧
    glyphArt({"...##", "..#..", ".###.", "..#..", "..#..", "..#..", "##..."}), // 0x9F ƒ
    markedGlyph(acute, smallA),                                                // 0xA0 á
    markedGlyph(acute, smallI),                                                // 0xA1 í
    markedGlyph(acute, smallO),                                                // 0xA2 ó
    markedGlyph(acute, smallU),                                                // 0xA3 ú
    markedGlyph(tilde, smallN),                                                // 0xA4 ñ
    markedGlyph(tilde, capitalN),                                              // 0xA5 Ñ
    glyphArt({".###.", "....#", ".####", "#...#", ".####", ".....", "#####"}), // 0xA6 ª
    glyphArt({".###.", "#...#", "#...#", "#...#", ".###.", ".....", "#####"}), // 0xA7 º
    glyphArt({"..#..", ".....", "..#..", ".#...", "#....", "#...#", ".###."}), // 0xA8 ¿
    glyphArt({".##..", "#..#.", "#..#.", ".##..", ".....", ".....", "....."}), // 0xA9 °
    glyphArt({"..#..", ".....", "..#..", "..#..", "..#..", "..#..", "..#.."}), // 0xAA ¡
    glyphArt({".##..", "#..#.", "#..#.", "####.", "#..#.", "#..#.", ".##.."}), // 0xAB θ
    glyphArt({".###.", "#...#", "#...#", "#####", "#...#", "#...#", ".###."}), // 0xAC Θ
    glyphArt({".###.", "#..##", "#.#.#", "#.#.#", "#.#.#", "##..#", ".###."}), // 0xAD Ø
    glyphArt({".....", ".....", ".###.", "#..##", "#.#.#", "##..#", ".###."}), // 0xAE ø
    glyphArt({".###.", "#...#", "#..#.", "#.#..", "#..#.", "#...#", "#.##."}), // 0xAF ß
    markedGlyph(tilde, capitalA),                                              // 0xB0 Ã
    markedGlyph(tilde, smallA),                                                // 0xB1 ã
    markedGlyph(tilde, capitalO),                                              // 0xB2 Õ
    glyphArt({".##.#", "#..#.", ".....", ".###.", "#...#", "#...#", ".###."}), // 0xB3 õ
    markedGlyph(grave, capitalA),                                              // 0xB4 À
    markedGlyph(circumflex, capitalA),                                         // 0xB5 Â
    markedGlyph(circumflex, capitalE),                                         // 0xB6 Ê
    markedGlyph(grave, capitalE),                                              // 0xB7 È
    markedGlyph(diaeresis, capitalE),                                          // 0xB8 Ë
    markedGlyph(acute, capitalI),                                              // 0xB9 Í
    markedGlyph(circumflex, capitalI),                                         // 0xBA Î
    markedGlyph(diaeresis, capitalI),                                          // 0xBB Ï
    markedGlyph(grave, capitalI),                                              // 0xBC Ì
    markedGlyph(acute, capitalO),                                              // 0xBD Ó
    markedGlyph(circumflex, capitalO),                                         // 0xBE Ô
    markedGlyph(grave, capitalO),                                              // 0xBF Ò
    markedGlyph(acute, capitalU),                                              // 0xC0 Ú
    markedGlyph(circumflex, capitalU),                                         // 0xC1 Û
}};

} // namespace

const Glyph& extendedGlyph(unsigned char byte) { return glyphs[byte - firstExtended]; }

} // namespace signemu
