#include "outputs/output_files.h"

#include <ctime>

#include "outputs/led_image.h"
#include "outputs/png_writer.h"
#include "outputs/show_animation.h"
#include "outputs/state_json.h"
#include "outputs/whole_text.h"
#include "show/show_plan.h"

namespace signemu {
namespace {

// The display from the moment it starts over, frame under frame.
Image animationStrip(const OutputFiles& files, const ShowPlan& plan, std::time_t now)
{
    Image strip;
    // Up to 200 frames of 300 KB: grown once, not copied at each doubling.
    strip.rgb.reserve(files.stripFrames * drawLeds(LedFrame{}).rgb.size());
    for (unsigned long i = 0; i < files.stripFrames; ++i) {
        const long at = static_cast<long>(i * files.stripStepMs);
        const Image picture = drawLeds(plan.frameAt(at, now).frame);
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
    const std::time_t now = std::time(nullptr);
    if (!files.wholePath.empty() && !writeWholeText(files.wholePath, memory, now, log, error))
        log("error: " + error);
    if (files.snapshotPath.empty() && files.stripPath.empty() && files.animationPath.empty())
        return;
    // One plan for the snapshot and every frame of the strip and the animation.
    const ShowPlan plan(memory, now);
    if (!files.snapshotPath.empty()) {
        const LedFrame frame = plan.frameAt(0, now, Animation::firstFrameHeld).frame;
        if (!writePng(files.snapshotPath, drawLeds(frame), error))
            log("error: " + error);
    }
    if (!files.stripPath.empty() && !writePng(files.stripPath, animationStrip(files, plan, now), error))
        log("error: " + error);
    if (!files.animationPath.empty() && !writeShowAnimation(files.animationPath, plan, now, log, error))
        log("error: " + error);
}

} // namespace signemu
