#pragma once

#include <string>

#include "outputs/led_image.h"

namespace signemu {

// Writes an 8-bit RGB PNG. Returns false and sets `error` if it cannot.
bool writePng(const std::string& path, const Image& image, std::string& error);

} // namespace signemu
