#include "outputs/output_files.h"

#include <ctime>

#include "outputs/led_image.h"
#include "outputs/png_writer.h"
#include "outputs/state_json.h"
#include "show/sign_show.h"

namespace signemu {
namespace {

// The display from the moment it starts over, frame under frame.
Image animationStrip(const OutputFiles& files, const SignMemory& memory)
{
    Image strip;
    const std::time_t now = std::time(nullptr);
    for (unsigned long i = 0; i < files.stripFrames; ++i) {
        const long at = static_cast<long>(i * files.stripStepMs);
        const Image picture = drawLeds(showAt(memory, at, now).frame);
        strip.width = picture.width;
        strip.height += picture.height;
        strip.rgb.insert(strip.rgb.end(), picture.rgb.begin(), picture.rgb.end());
    }
    return strip;
}

} // namespace

void writeOutputFiles(
    const OutputFiles& files, const SignMemory& memory, const std::function<void(const std::string&)>& log)
{
    std::string error;
    if (!files.stateJsonPath.empty() && !writeStateJson(files.stateJsonPath, memory, error))
        log("error: " + error);
    if (!files.snapshotPath.empty()) {
        const LedFrame frame = showAt(memory, 0, std::time(nullptr), Animation::firstFrameHeld).frame;
        if (!writePng(files.snapshotPath, drawLeds(frame), error))
            log("error: " + error);
    }
    if (!files.stripPath.empty() && !writePng(files.stripPath, animationStrip(files, memory), error))
        log("error: " + error);
}

} // namespace signemu
