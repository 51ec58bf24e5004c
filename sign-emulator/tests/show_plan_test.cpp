// The planned show against the show walked plainly: for memories made of
// seeded random frames, one plan drawn at many times must give, frame for
// frame, what a plain walk over freshly expanded pages gives; so must a plan
// that keeps only some of its lines. A plan holds until the memory or the
// sign's minute changes.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "frame_pieces.h"
#include "generated_memory.h"
#include "memory/show_list.h"
#include "show/line_drawing.h"
#include "show/page_animation.h"
#include "show/show_plan.h"
#include "show/sign_show.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

using testing::eot;
using testing::head;
using testing::repeatedText;
using testing::stx;

constexpr std::time_t hostNow = 1700000000; // 22:13:20 on the sign's clock unless set

// The show as a plain walk: every page expanded afresh, every turn's length
// added up from the start, the turn found by walking. What the plan must give.
// The pages are expanded once per walk, and a walk asked for many moments:
// lines of thousands of cells take seconds each under the sanitizers.
class WalkedShow {
public:
    WalkedShow(const SignMemory& memory, std::time_t now) : memory_(memory), now_(now), pages_(showPages(memory, now))
    {
        const CalendarTime calendar = clockAt(memory.clock, now);
        if (pages_.entries.empty())
            return;
        if (pages_.held) {
            heldLine_ = expandPage(*pages_.entries.front().page, &memory, memory.clock, calendar);
            return;
        }
        bool automode = false;
        for (const auto& entry : pages_.entries)
            automode = automode || entry.page->mode == "o" || entry.page->mode == "d";
        for (std::size_t r = 0; r < (automode ? 12u : 1u); ++r) {
            for (std::size_t i = 0; i < pages_.entries.size(); ++i) {
                const Page& page = *pages_.entries[i].page;
                const std::string mode = page.mode == "o" || page.mode == "d" ? automodeChoice(i + r) : page.mode;
                ShownLine line = expandPage(page, &memory, memory.clock, calendar, mode == "t");
                const long long ms = pageDurationMs(page, mode, line.size);
                round_ += ms;
                clock_ = clock_ || line.size.hasTime;
                turns_.push_back(Turn{&page, mode, std::move(line), ms});
            }
        }
    }

    TimedFrame at(long long elapsedMs) const
    {
        const auto soonest = [](long long a, long long b) { return a < 0 ? b : std::min(a, b); };
        TimedFrame out;
        if (pages_.entries.empty())
            return TimedFrame{out.frame, pages_.timed ? msToNextMinute(memory_.clock, now_) : -1};
        if (pages_.held) {
            out.frame = heldFrame(heldLine_, 0);
            out.nextChangeMs = heldLine_.size.hasTime ? msToNextMinute(memory_.clock, now_) : -1;
            return out;
        }
        long long at = elapsedMs % round_;
        std::size_t index = 0;
        for (; at >= turns_[index].ms; ++index)
            at -= turns_[index].ms;
        const Turn& turn = turns_[index];
        LedFrame before;
        if (index > 0 || elapsedMs >= round_) {
            const Turn& previous = turns_[(index + turns_.size() - 1) % turns_.size()];
            before = leftBehind(previous.mode, previous.line, elapsedMs);
        }
        out = animatePage(*turn.page, turn.mode, turn.line, before, at, elapsedMs);
        if (turns_.size() != 1 || turn.mode != "b")
            out.nextChangeMs = soonest(out.nextChangeMs, turn.ms - at);
        if (pages_.timed || clock_)
            out.nextChangeMs = soonest(out.nextChangeMs, msToNextMinute(memory_.clock, now_));
        return out;
    }

private:
    struct Turn {
        const Page* page;
        std::string mode;
        ShownLine line;
        long long ms;
    };
    const SignMemory& memory_;
    std::time_t now_;
    ShowPages pages_;
    ShownLine heldLine_;
    std::vector<Turn> turns_;
    long long round_ = 0;
    bool clock_ = false;
};

TimedFrame walkedShow(const SignMemory& memory, long long elapsedMs, std::time_t now)
{
    return WalkedShow(memory, now).at(elapsedMs);
}

std::vector<long long> timesFor(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<long long> times{0, 1, 2, 17, 499, 500, 3999, 4000, 4001};
    for (int i = 0; i < 80; ++i)
        times.push_back(static_cast<long long>(random() % 300000));
    for (int i = 0; i < 10; ++i)
        times.push_back(static_cast<long long>(random() % 40000000));
    // A sign left showing the same memory for weeks: past 2^31 ms (24.8 days),
    // where a 32-bit count of milliseconds would wrap.
    constexpr long long day = 24LL * 3600 * 1000;
    for (const long long t : {25 * day, 30 * day + 12345, 400 * day + 7})
        times.push_back(t + static_cast<long long>(random() % 100000));
    return times;
}

class GeneratedShows : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GeneratedShows, OnePlanDrawsWhatThePlainWalkDraws)
{
    testing::MemoryGenerator generator(GetParam());
    const SignMemory memory = generator.make(hostNow);
    const ShowPlan plan(memory, hostNow);
    std::map<std::time_t, WalkedShow> walks; // one walk for each second asked at
    for (const long long t : timesFor(GetParam())) {
        // Seconds later, in the same minute of the sign's clock: the plan still holds.
        const std::time_t now = hostNow + (t / 1000) % 30;
        ASSERT_TRUE(plan.holds(memory, now));
        const TimedFrame planned = plan.frameAt(t, now);
        const TimedFrame walked = walks.try_emplace(now, memory, now).first->second.at(t);
        ASSERT_EQ(planned.frame, walked.frame) << "at " << t << " ms";
        ASSERT_EQ(planned.nextChangeMs, walked.nextChangeMs) << "at " << t << " ms";
        ASSERT_EQ(showAt(memory, t, now).frame, walked.frame) << "at " << t << " ms";
    }
    const TimedFrame held = plan.frameAt(0, hostNow, Animation::firstFrameHeld);
    EXPECT_EQ(held.frame, showAt(memory, 0, hostNow, Animation::firstFrameHeld).frame);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedShows, ::testing::Range(0u, 60u));

// Pages whose lines do not all fit the plan: those past its first four are
// expanded when drawn, also as the picture a transition comes in over.
TEST(ShowPlan, PagesPastWhatItKeepsAreDrawnAlike)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.setHostClock([] { return hostNow; });
    decoder.feed(head + stx + "E$AAU1000FFFF1BU4000FFFF" + eot);
    decoder.feed(head + stx + "G1" + std::string(16000, 'W') + eot);
    const std::string calls = repeatedText("\x10"
                                           "1",
        5);
    std::string text;
    // Each page begins with a letter of its own, then the same long string.
    char letter = 'A';
    for (const std::string mode : {"g", "n5", "u", "a", "e", "k"})
        text.append("\x1b ").append(mode).append(1, letter++).append(calls);
    decoder.feed(head + stx + "AA" + text + eot);
    const auto& pages = memory.find('A', FileType::text)->pages;
    ASSERT_EQ(pages.size(), 6u);
    // Early, late and in the middle of each turn from the rotate on, and of
    // the next round's first: the sixth page wipes in over the fifth, the
    // first rolls in over the sixth.
    std::vector<long long> times;
    long long start = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const ShownLine line = expandPage(pages[i], &memory, memory.clock, clockAt(memory.clock, hostNow));
        ASSERT_EQ(line.size.cells, maxShownCells);
        const long long ms = pageDurationMs(pages[i], pages[i].mode, line.size);
        if (i >= 3) {
            for (const long long at : {1LL, 250LL, ms / 2, ms - 1})
                times.push_back(start + at);
        }
        start += ms;
    }
    for (const long long at : {1LL, 100LL, 500LL})
        times.push_back(start + at);
    // Forward, then back: the plan's last expanded lines must follow each turn asked for.
    const std::vector<long long> forward = times;
    times.insert(times.end(), forward.rbegin(), forward.rend());
    const ShowPlan plan(memory, hostNow);
    const WalkedShow walked(memory, hostNow);
    for (const long long t : times)
        ASSERT_EQ(plan.frameAt(t, hostNow).frame, walked.at(t).frame) << "at " << t;
}

// File A is shown from 12:00 to 13:00 (start 0x48, stop 0x4E in 10-minute steps); the clock is set to 11:59.
TEST(ShowPlan, AFileShownPartOfTheDayComesAndGoesWithTheMinute)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.setHostClock([] { return hostNow; });
    decoder.feed(head + stx + "E$AAU0100484E" + eot);
    decoder.feed(head + stx + "AA\x1b bNOON" + eot);
    decoder.feed(head + stx + "E 1159" + eot);
    const TimedFrame before = showAt(memory, 0, hostNow);
    EXPECT_EQ(before.frame, LedFrame{});
    EXPECT_EQ(before.nextChangeMs, 60000) << "the window must look again when the file's time comes";
    EXPECT_EQ(walkedShow(memory, 0, hostNow).nextChangeMs, 60000);
    const ShowPlan plan(memory, hostNow);
    EXPECT_TRUE(plan.holds(memory, hostNow + 59));
    EXPECT_FALSE(plan.holds(memory, hostNow + 60));
    const TimedFrame noon = showAt(memory, 0, hostNow + 60);
    EXPECT_NE(noon.frame, LedFrame{});
    EXPECT_EQ(noon.nextChangeMs, 60000) << "a held message in a file with times";
    EXPECT_EQ(showAt(memory, 0, hostNow + 60 + 3600).frame, LedFrame{}) << "13:00: the file's time is over";
}

TEST(ShowPlan, HoldsUntilTheMemoryOrTheMinuteChanges)
{
    SignMemory memory = SignMemory::powerOn();
    FrameDecoder decoder(memory, [](const std::string&) {});
    decoder.setHostClock([] { return hostNow; });
    decoder.feed(head + stx + "AA\x1b b\x13" + eot);
    const ShowPlan plan(memory, hostNow);
    const std::time_t minuteStart = hostNow - 20;
    EXPECT_TRUE(plan.holds(memory, minuteStart));
    EXPECT_TRUE(plan.holds(memory, minuteStart + 59));
    EXPECT_FALSE(plan.holds(memory, minuteStart + 60)) << "the time insert shows the next minute";
    EXPECT_FALSE(plan.holds(memory, minuteStart - 1));
    const SignMemory copy = memory;
    EXPECT_FALSE(plan.holds(copy, hostNow)) << "made from another memory";
    EXPECT_FALSE(ShowPlan().holds(memory, hostNow));
    decoder.feed(head + stx + "E 0930" + eot);
    EXPECT_FALSE(plan.holds(memory, hostNow)) << "the clock was set";
}

} // namespace
} // namespace signemu
