#pragma once

#include <string>

#include "led_image.hpp"

namespace signemu {

// Writes an 8-bit RGB PNG. Returns false and sets `error` if it cannot.
bool write_png(const std::string& path, const Image& image, std::string& error);

} // namespace signemu
