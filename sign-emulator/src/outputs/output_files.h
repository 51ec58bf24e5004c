#pragma once

#include <functional>
#include <string>

#include "memory/sign_memory.h"

namespace signemu {

// The files that mirror the sign for scripts and tests; an empty path: not written.
struct OutputFiles {
    std::string stateJsonPath;
    std::string snapshotPath;
    std::string stripPath;     // PNG strip of animation frames
    std::string animationPath; // GIF of one turn of the show
    std::string wholePath;     // PNG of every page's whole text
    unsigned long stripFrames = 8;
    unsigned long stripStepMs = 250;

    bool any() const
    {
        return !stateJsonPath.empty() || !snapshotPath.empty() || !stripPath.empty() || !animationPath.empty()
            || !wholePath.empty();
    }
};

// Rewrites each file from the memory as it is now; a file that cannot be
// written is reported through `log` and the others are still written.
void writeOutputFiles(
    const OutputFiles& files, const SignMemory& memory, const std::function<void(const std::string&)>& log);

} // namespace signemu
