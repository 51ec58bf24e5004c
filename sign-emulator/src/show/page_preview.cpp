// One page drawn alone, without the rest of the sign's memory.

#include "show/line_drawing.h"
#include "show/page_animation.h"

namespace signemu {
namespace {

// Automode: its choices in turn, repeating after a full round of them.
LedFrame automodeFrame(const Page& page, const ShownLine& line, long long elapsedMs)
{
    // Matches the twelve entries of automodeChoice; one round is the sum of their twelve turn
    // lengths.
    constexpr std::size_t choices = 12;
    long long total = 0;
    for (std::size_t turn = 0; turn < choices; ++turn)
        total += pageDurationMs(page, automodeChoice(turn), line.size);
    // Each turn lasts at least 1 ms, so total is at least 12 and the modulo is defined.
    long long at = elapsedMs % total;
    std::size_t turn = 0;
    // With turn lengths 100 and 200 and at = 250, turn 0 is passed (at becomes 150) and turn 1 is
    // drawn 150 ms in.
    while (at >= pageDurationMs(page, automodeChoice(turn), line.size))
        at -= pageDurationMs(page, automodeChoice(turn++), line.size);
    // Only the very first turn comes in over a blank face. Later turns come in over the held line,
    // which every automode choice leaves behind.
    const LedFrame before = turn == 0 && elapsedMs < total ? LedFrame{} : heldFrame(line, elapsedMs);
    return animatePage(page, automodeChoice(turn), line, before, at, elapsedMs).frame;
}

} // namespace

LedFrame renderPage(const Page& page, long long elapsedMs, Animation animation)
{
    if (elapsedMs < 0)
        elapsedMs = 0;
    const std::string mode = page.mode;
    const bool compressed = mode == "t";
    // No memory and a default clock at time 0. Mode "t" is expanded compressed.
    const ShownLine line = expandPage(page, nullptr, SignClock{}, clockAt(SignClock{}, 0), compressed);
    if (animation == Animation::firstFrameHeld)
        return heldFrame(line, 0);
    if (mode == "o" || mode == "d")
        return automodeFrame(page, line, elapsedMs);
    const long long duration = pageDurationMs(page, mode, line.size);
    // The page follows itself, so what it leaves behind is also what it comes in over.
    const long long local = elapsedMs % duration;
    return animatePage(page, mode, line, leftBehind(mode, line, elapsedMs), local, elapsedMs).frame;
}

} // namespace signemu
