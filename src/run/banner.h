#pragma once

#include "common/byte_string.h"

// The message sent when nothing is typed after the program's name.
ByteString builtInBanner();
