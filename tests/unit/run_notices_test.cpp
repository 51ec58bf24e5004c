/*
 * Checks two helpers for the notices after a run. findUtf8Sequences counts the well-formed UTF-8
 * sequences in a message and finds where the first one starts. failureLine picks the line to say
 * for a send outcome, or none at all. Both are driven by tables whose cases name the tests and
 * print by name.
 */
#include <gtest/gtest.h>

#include <string>

#include "run/run_notices.h"

namespace {

// count is the number of sequences found; firstAt is the byte index where the first one begins.
struct Utf8Case {
    const char* name;
    std::string text;
    std::size_t count;
    std::size_t firstAt;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8InMessage : public testing::TestWithParam<Utf8Case> {};

// Only well-formed sequences count: 8-bit text of another table (Latin-1,
// code page 437), cut or overlong sequences and surrogates are bytes the user
// meant as they are.
TEST_P(Utf8InMessage, CountsOnlyWellFormedSequences)
{
    const Utf8Sequences found = findUtf8Sequences(ByteString(GetParam().text));
    EXPECT_EQ(found.count, GetParam().count);
    // firstAt means nothing when no sequence was found, so it is checked only when count is above
    // zero.
    if (found.count > 0) {
        EXPECT_EQ(found.firstAt, GetParam().firstAt);
    }
}

// In ThreeAndFour, E2 82 AC starts at index 1 and F0 9F 98 80 follows " y", which gives count 2
// and first at 1. In AfterABadLead, E2 is followed by C3, which is not a continuation byte; E2
// stands alone and C3 A9 counts from index 1. C0 AF and E0 80 AF are overlong forms, ED A0 80 is a
// surrogate, and F4 90 80 80 lies beyond U+10FFFF.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8InMessage,
    testing::Values(Utf8Case{"Ascii", "Hello \x1B[31m\x7F", 0, 0}, Utf8Case{"TwoBytes", "Caf\xC3\xA9", 1, 3},
        Utf8Case{"ThreeAndFour", "x\xE2\x82\xAC y\xF0\x9F\x98\x80", 2, 1}, Utf8Case{"Latin1", "Caf\xE9 na\xEFve", 0, 0},
        Utf8Case{"Overlong", "\xC0\xAF\xE0\x80\xAF", 0, 0}, Utf8Case{"Surrogate", "\xED\xA0\x80", 0, 0},
        Utf8Case{"PastUnicode", "\xF4\x90\x80\x80", 0, 0}, Utf8Case{"CutAtTheEnd", "ab\xE2\x82", 0, 0},
        Utf8Case{"LoneContinuation", "\x80\xBF", 0, 0}, Utf8Case{"AfterABadLead", "\xE2\xC3\xA9", 1, 1}),
    [](const auto& info) { return info.param.name; });

// The three flags, in the order the cases use them, are the link opened, the memory configuration
// frame taken and the text frame taken.
struct OutcomeCase {
    const char* name;
    SendOutcome outcome;
    const char* line; // nullptr: the run worked, nothing is said
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class FailedRun : public testing::TestWithParam<OutcomeCase> {};

TEST_P(FailedRun, SaysWhatDidNotHappen)
{
    // EXPECT_STREQ compares the text of the lines, not their pointers.
    const auto line = failureLine(GetParam().outcome);
    if (GetParam().line == nullptr) {
        EXPECT_FALSE(line.has_value());
    } else {
        ASSERT_TRUE(line.has_value());
        EXPECT_STREQ(*line, GetParam().line);
    }
}

// The cases show an order of precedence: a closed link wins over everything, then a missing text
// frame, and a missing configuration frame is reported only when the text frame was taken.
INSTANTIATE_TEST_SUITE_P(Outcomes, FailedRun,
    testing::Values(OutcomeCase{"Sent", {true, true, true}, nullptr},
        OutcomeCase{
            "LinkClosed", {false, true, true}, "marqueon: the message did not reach the sign: the link did not open"},
        OutcomeCase{"LinkClosedAndNothingTaken", {false, false, false},
            "marqueon: the message did not reach the sign: the link did not open"},
        OutcomeCase{"TextNotTaken", {true, true, false},
            "marqueon: the message did not reach the sign: the text frame was not taken"},
        OutcomeCase{"NeitherTaken", {true, false, false},
            "marqueon: the message did not reach the sign: the text frame was not taken"},
        OutcomeCase{"ConfigurationNotTaken", {true, false, true},
            "marqueon: the message may not be whole on the sign: the memory configuration frame was not taken"}),
    [](const auto& info) { return info.param.name; });

} // namespace
