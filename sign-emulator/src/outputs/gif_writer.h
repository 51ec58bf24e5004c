#pragma once

#include <memory>
#include <string>

#include "outputs/led_image.h"

namespace signemu {

// An animated GIF made frame by frame in memory with giflib, then written
// as a whole: each frame with its own palette (the pictures' own colours, or
// the nearest of a 6x7x6 cube past 256), shown for its delay, the whole
// looping for ever.
class GifMaker {
public:
    GifMaker();
    ~GifMaker();
    GifMaker(const GifMaker&) = delete;
    GifMaker& operator=(const GifMaker&) = delete;

    // The first frame sets the size; every frame must have it. `delayCs`:
    // hundredths of a second. False with `error` set if giflib fails.
    bool add(const Image& image, int delayCs, std::string& error);

    // Writes the file (owner-only, replaced whole); false with `error` set.
    bool write(const std::string& path, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace signemu
