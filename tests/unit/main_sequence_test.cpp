/*
 * Runs the main sequence with fake library entry points and a recording console, and logs every
 * visible event (report lines, calls, stop checks, the end) in one global list. Each scenario sets
 * the results that the fakes return through globals. The scenario then runs once to its end, and
 * once more for every check at which a stop can be raised. ExpectedRun builds the script to
 * compare against. RecordingConsole::endRun throws RunEnded, which unwinds out of runMainSequence,
 * and runScript catches it to return the status.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hex.h"
#include "protocol/sign_frames.h"
#include "run/banner.h"
#include "run/main_sequence.h"

namespace {

// Everything the run does that can be seen from outside, in order: each
// report line, each library call, each check of the stop request, the end.
std::vector<std::string> events;
// Read by fakeOpen. Every test that depends on it sets it before running, since it keeps its value
// from one test to the next.
float openResult = 1.0f;
// What the n-th write of a run returns; past the list, the frame's length.
std::vector<float> writeResults;

// The "print " prefix marks report lines; reportLines strips these six characters off again.
std::string printed(const ByteString& line) { return "print " + std::string(line.begin(), line.end()); }

extern "C" float fakeOpen()
{
    events.push_back("open");
    return openResult;
}
extern "C" float fakeClose()
{
    events.push_back("close");
    return 1.0f;
}
// Logs the frame in hex, the same form ExpectedRun uses, then answers with the scenario's result
// for this write.
extern "C" float fakeWrite(const char* bytes, std::int32_t length)
{
    events.push_back("write " + hex(ByteString(std::string_view(bytes, static_cast<std::size_t>(length)))));
    // The count includes this write, so the first write gets 1 and reads writeResults[0]. With
    // {24, -0.0} the writes return 24, then -0.0, and any third write returns its length. With an
    // empty list every write returns its length.
    const auto writesSoFar = static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [](const std::string& event) { return event.rfind("write ", 0) == 0; }));
    return writesSoFar <= writeResults.size() ? writeResults[writesSoFar - 1] : static_cast<float>(length);
}

// Logs "bind" as the run's first event and hands over the three fakes.
SignLibrary fakeBind()
{
    events.push_back("bind");
    return SignLibrary{nullptr, fakeOpen, fakeClose, fakeWrite};
}

// Thrown by endRun so that the [[noreturn]] end can leave runMainSequence and carry the status
// back to runScript.
struct RunEnded {
    int exitStatus;
};

// Answers the k-th check with a stop (0: never).
class RecordingConsole final : public ReportConsole {
public:
    // A stopAtCheck of 0 never matches, because checks_ is already 1 after the first increment.
    explicit RecordingConsole(int stopAtCheck) : stopAtCheck_(stopAtCheck) {}

    void writeLine(const ByteString& line) override { events.push_back(printed(line)); }
    bool stopRequested() override
    {
        events.push_back("check");
        // Pre-increment: with stopAtCheck 3, the first two checks answer false and the third
        // answers true.
        return ++checks_ == stopAtCheck_;
    }
    [[noreturn]] void endRun(int exitStatus) override
    {
        events.push_back("end " + std::to_string(exitStatus));
        throw RunEnded{exitStatus};
    }

private:
    int stopAtCheck_;
    int checks_ = 0;
};

// The events and a fresh console reset for every run, so check numbers start from 1 each time. A
// run that returns normally is a failure, since every run must end through endRun.
int runScript(const ByteString& commandLineText, int stopAtCheck = 0)
{
    events.clear();
    RecordingConsole console(stopAtCheck);
    try {
        runMainSequence(commandLineText, console, fakeBind);
    } catch (const RunEnded& ended) {
        return ended.exitStatus;
    }
    ADD_FAILURE() << "the run returned instead of ending";
    return -1;
}

// The expected run, written the way the script reads: every action is
// followed by exactly one check.
class ExpectedRun {
public:
    // Appends the event and then the check that follows it, so each action adds exactly one check.
    ExpectedRun& action(const std::string& event)
    {
        events_.push_back(event);
        events_.push_back("check");
        return *this;
    }
    ExpectedRun& print(std::string_view text) { return action(printed(ByteString(text))); }
    ExpectedRun& print(const ByteString& line) { return action(printed(line)); }
    ExpectedRun& quietStep() // a value set or a test: nothing to see but its check
    {
        events_.push_back("check");
        return *this;
    }
    // Copies events up to and including the checks-th check, then the end. For through(1, 0) on
    // the typed script that gives "bind", "check", "end 0". A count past the last check copies the
    // whole list.
    std::vector<std::string> through(std::size_t checks, int exitStatus) const
    {
        std::vector<std::string> prefix;
        std::size_t seen = 0;
        for (const auto& event : events_) {
            prefix.push_back(event);
            if (event == "check" && ++seen == checks) {
                break;
            }
        }
        prefix.push_back("end " + std::to_string(exitStatus));
        return prefix;
    }
    // events_.size() is never smaller than the number of checks, so nothing is cut off.
    std::vector<std::string> whole(int exitStatus) const { return through(events_.size(), exitStatus); }
    std::size_t checkCount() const
    {
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), "check"));
    }

private:
    std::vector<std::string> events_;
};

const ByteString color("\x1C"
                       "Z40FFFF");

// The mode "a", the colour above and the given text, matching the "Display Mode = a" and "Display
// Color = " lines in the scripts.
DisplayProperties propertiesWithText(const ByteString& text) { return {ByteString("a"), color, text}; }

// A typed message with a good open: the report has no prompt, and the script has 30 checks in all.
ExpectedRun typedHelloWithGoodOpen()
{
    const ByteString memoryFrame = buildMemoryConfigurationFrame(buildSyncPrefix());
    const ByteString textFrame = buildTextFrame(buildSyncPrefix(), propertiesWithText(ByteString("Hello")));
    ExpectedRun run;
    run.action("bind")
        .quietStep()
        .quietStep()
        .quietStep()
        .quietStep() // prefix, mode, colour, banner
        .quietStep() // is a message typed?
        .quietStep() // it replaces the banner
        .print("DISPLAY PROPERTIES")
        .print("Display Mode = a")
        .print(ByteString("Display Color = ").append(color))
        .print("Display Text = Hello")
        .print("")
        .print("Attempting to open USB")
        .action("open")
        .quietStep() // did it open?
        .print("USB Connection Successful")
        .print("")
        .print("Allocating 2000 bytes memory")
        .print("build memory allocation string")
        .quietStep() // bbString := memory frame
        .print("string built.  write string to sign")
        .print(memoryFrame)
        .action("write " + hex(memoryFrame))
        .print("string write complete")
        .quietStep() // bbString := text frame
        .print(ByteString("Write bbString = ").append(textFrame))
        .action("write " + hex(textFrame))
        .print("Close USBBulk Device")
        .print("")
        .action("close");
    return run;
}

// No message and a failed open: the prompt comes first, and a close follows the failed open at
// once. Both writes and the final close still happen, for 31 checks in all.
ExpectedRun bannerWithFailedOpen()
{
    const ByteString memoryFrame = buildMemoryConfigurationFrame(buildSyncPrefix());
    const ByteString textFrame = buildTextFrame(buildSyncPrefix(), propertiesWithText(builtInBanner()));
    ExpectedRun run;
    run.action("bind")
        .quietStep()
        .quietStep()
        .quietStep()
        .quietStep()
        .quietStep() // is a message typed? no: the banner stays
        .print("Type your custom message after the command line call to this program")
        .print("DISPLAY PROPERTIES")
        .print("Display Mode = a")
        .print(ByteString("Display Color = ").append(color))
        .print(ByteString("Display Text = ").append(builtInBanner()))
        .print("")
        .print("Attempting to open USB")
        .action("open")
        .quietStep()
        .print("There was a problem opening the USB connection")
        .action("close")
        .print("")
        .print("Allocating 2000 bytes memory")
        .print("build memory allocation string")
        .quietStep()
        .print("string built.  write string to sign")
        .print(memoryFrame)
        .action("write " + hex(memoryFrame))
        .print("string write complete")
        .quietStep()
        .print(ByteString("Write bbString = ").append(textFrame))
        .action("write " + hex(textFrame))
        .print("Close USBBulk Device")
        .print("")
        .action("close");
    return run;
}

// With writeResults left empty, every write returns its frame's length.
struct Scenario {
    const char* name;
    ByteString commandLineText;
    float openResult;
    ExpectedRun (*expected)();
    int exitStatus;
    std::vector<float> writeResults = {};
};

// A failed write changes neither the report nor the calls, only the status;
// like the open, only a result equal to zero counts as failed.
const Scenario scenarios[] = {
    {"TypedHelloGoodOpen", ByteString("Hello"), 1.0f, typedHelloWithGoodOpen, 0},
    {"BannerFailedOpen", ByteString(), 0.0f, bannerWithFailedOpen, 1, {0.0f, 0.0f}},
    {"FirstWriteFails", ByteString("Hello"), 1.0f, typedHelloWithGoodOpen, 1, {0.0f}},
    {"SecondWriteFails", ByteString("Hello"), 1.0f, typedHelloWithGoodOpen, 1, {24.0f, -0.0f}},
    {"BothWritesFail", ByteString("Hello"), 1.0f, typedHelloWithGoodOpen, 1, {0.0f, 0.0f}},
    {"WriteResultsNotZero", ByteString("Hello"), 1.0f, typedHelloWithGoodOpen, 0, {std::nanf(""), -1.0f}},
    {"WritesSucceedAfterFailedOpen", ByteString(), 0.0f, bannerWithFailedOpen, 1},
};

// Lets gtest show a scenario by its name instead of its raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class MainSequence : public testing::TestWithParam<Scenario> {};

TEST_P(MainSequence, RunsEveryStepInOrderAndEndsWithItsStatus)
{
    // The globals are set before runScript, because the fakes read them during the run.
    openResult = GetParam().openResult;
    writeResults = GetParam().writeResults;
    EXPECT_EQ(runScript(GetParam().commandLineText), GetParam().exitStatus);
    EXPECT_EQ(events, GetParam().expected().whole(GetParam().exitStatus));
}

// A stop raised before any one check ends the run right there: the action
// before it has completed, nothing after it runs, and the status is that of a
// stopped run.
TEST_P(MainSequence, StopEndsTheRunAtEachCheck)
{
    // A stopped run ends with status 0 even in scenarios whose full run gives 1; through(check, 0)
    // expects exactly that.
    openResult = GetParam().openResult;
    writeResults = GetParam().writeResults;
    const ExpectedRun expected = GetParam().expected();
    // Guards against an empty script, which would let the loop pass without running anything; the
    // two scripts have 30 and 31 checks.
    ASSERT_GE(expected.checkCount(), 30u);
    for (std::size_t check = 1; check <= expected.checkCount(); ++check) {
        SCOPED_TRACE("stop at check " + std::to_string(check));
        EXPECT_EQ(runScript(GetParam().commandLineText, static_cast<int>(check)), 0);
        EXPECT_EQ(events, expected.through(check, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, MainSequence, testing::ValuesIn(scenarios), [](const auto& info) { return info.param.name; });

// Keeps only the print events and drops their "print " prefix.
std::vector<std::string> reportLines()
{
    std::vector<std::string> lines;
    for (const auto& event : events) {
        if (event.rfind("print ", 0) == 0) {
            lines.push_back(event.substr(6));
        }
    }
    return lines;
}

// Without a message there are 17 lines: the prompt, five property lines, then the open attempt.
// Index 7 is the open's outcome and index 16 is the closing empty line.
TEST(MainSequenceReport, RunWithoutArgumentsReportsSeventeenLines)
{
    for (const float result : {1.0f, 0.0f}) {
        openResult = result;
        runScript(ByteString());
        const auto lines = reportLines();
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_EQ(lines[0], "Type your custom message after the command line call to this program");
        EXPECT_EQ(
            lines[7], result != 0.0f ? "USB Connection Successful" : "There was a problem opening the USB connection");
        EXPECT_EQ(lines[16], "");
    }
}

// A lone blank counts as a typed message, so there is no prompt and 16 lines. "Display Text =  "
// ends in two blanks, the label's and the message's.
TEST(MainSequenceReport, TypedMessageLeavesOutThePrompt)
{
    openResult = 1.0f;
    runScript(ByteString(" "));
    const auto lines = reportLines();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "DISPLAY PROPERTIES");
    EXPECT_EQ(lines[3], "Display Text =  ");
}

// Checks the start, one inner sentence and the ending by exact text, and that every byte is
// printable ASCII (0x20 to 0x7E).
TEST(Banner, IsOneLineOfPrintableAsciiEndingInTwoBlanks)
{
    const ByteString banner = builtInBanner();
    const std::string text(banner.begin(), banner.end());
    EXPECT_EQ(text.rfind("Marqueon v4.0 by Drevanta ", 0), 0u);
    EXPECT_NE(text.find(".  Version 4.0 of this software demonstrates"), std::string::npos);
    const std::string ending = "we allocate 2000 bytes.  ";
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    for (const auto byte : banner) {
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << int(byte);
    }
}

// Only a result equal to zero is a failed open.
struct OpenCase {
    const char* name;
    float result;
    bool open;
};

class OpenResult : public testing::TestWithParam<OpenCase> {};

// Calls openLink directly with the fakes. -0.0 equals zero and so fails. NaN compares unequal to
// everything and 1e-30 is not zero, so both count as open.
TEST_P(OpenResult, OnlyZeroIsFailure)
{
    openResult = GetParam().result;
    const SignLibrary library{nullptr, fakeOpen, fakeClose, fakeWrite};
    EXPECT_EQ(openLink(library), GetParam().open);
}

INSTANTIATE_TEST_SUITE_P(Results, OpenResult,
    testing::Values(OpenCase{"Zero", 0.0f, false}, OpenCase{"NegativeZero", -0.0f, false}, OpenCase{"One", 1.0f, true},
        OpenCase{"MinusOne", -1.0f, true}, OpenCase{"NaN", std::nanf(""), true}, OpenCase{"Tiny", 1e-30f, true}),
    [](const auto& info) { return info.param.name; });

} // namespace
