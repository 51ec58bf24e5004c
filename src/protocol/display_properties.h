#pragma once

#include "common/byte_string.h"

// What the text frame says about the message: how it moves, its colour, and
// the message itself.
struct DisplayProperties {
    ByteString displayMode;
    ByteString displayColor;
    ByteString displayText;
};
