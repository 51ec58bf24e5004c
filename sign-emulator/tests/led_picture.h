#pragma once

// Reads a picture of the sign (a snapshot PNG or a window screenshot) back
// with libpng and says which LEDs are lit.

#include <png.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "outputs/led_image.h"

namespace signemu::testing {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<png_byte> rgb;

    Rgb at(int x, int y) const
    {
        const auto i
            = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // The LED at a matrix position, sampled at its centre.
    Rgb led(int column, int row) const { return at(ledCentreX(column), ledCentreY(row)); }
};

inline bool readPng(const std::string& path, Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// Every lit LED's colour, by column.
inline std::map<int, std::set<std::string>> litColumns(const Picture& picture)
{
    std::map<int, std::set<std::string>> lit;
    for (int column = 0; column < matrixColumns; ++column) {
        for (int row = 0; row < matrixRows; ++row) {
            const Rgb led = picture.led(column, row);
            if (led == unlitColour)
                continue;
            char name[8];
            std::snprintf(name, sizeof name, "#%02X%02X%02X", led.r, led.g, led.b);
            lit[column].insert(name);
        }
    }
    return lit;
}

// "HELLO" held: 5 letters of 5 columns with a dark column between, centred from column 25.
inline std::map<int, std::set<std::string>> helloColumns(const std::string& colour)
{
    std::map<int, std::set<std::string>> expected;
    for (int letter = 0; letter < 5; ++letter) {
        for (int column = 0; column < 5; ++column)
            expected[25 + letter * 6 + column] = {colour};
    }
    return expected;
}

} // namespace signemu::testing
