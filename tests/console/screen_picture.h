#pragma once

#include <string>
#include <vector>

#include "console/cga_palette.h"
#include "console/text_screen.h"

namespace window_test {

// The 640x400 picture a text screen must make, through the built-in font.
std::vector<console::Rgb> pictureOf(const console::TextScreen& screen);

// Reads a 640x400 picture back into the codes of its 25 rows, each cell
// matched against the font's glyphs ('?' where none matches). Blank cells
// read as 0x20.
std::vector<std::string> cellsOf(const std::vector<console::Rgb>& picture);

bool onlyGreyAndBlack(const std::vector<console::Rgb>& picture);

} // namespace window_test
