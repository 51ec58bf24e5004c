// The sign's answers to reads, byte for byte: a serial sign's reply frame (20
// NULs, SOH, type 0, address 00, STX, the write code and data, ETX, the
// checksum of STX through ETX, EOT) for each read, and no answer to a read
// that is not well formed. Checksums are summed by hand.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "decoded_sign.h"

namespace signemu {
namespace {

using testing::DecodedSign;
using testing::eot;
using testing::esc;
using testing::etx;
using testing::frame;
using testing::head;
using testing::stx;

std::string replyOf(const std::string& payload, const std::string& checksum)
{
    return std::string(20, '\0') + "\x01" + "000" + "\x02" + payload + "\x03" + checksum + "\x04";
}

// Extended characters go back as they were written; the checksum counts
// their values. 41 41 1B 20 62 add up to 0x11F.
TEST(Answers, TextWithExtendedCharactersCarriesItsValuesChecksum)
{
    struct Case {
        const char* name;
        std::string text;
        std::string checksum;
    };
    const std::vector<Case> cases{
        // 0x11F + 0xCC = 0x1EB; with STX and ETX 0x1F0.
        {"a heart", esc + " b\xcc", "01F0"},
        // 0x11F + 0x80 + 0xFF = 0x29E; + 5 = 0x2A3.
        {"the lowest and highest bytes", esc + " b\x80\xff", "02A3"},
        // 0x11F + 0x48 + 0x49 = 0x1B0; + 5 = 0x1B5.
        {"plain letters", esc + " bHI", "01B5"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        sign.send(frame("AA" + each.text));
        sign.send(frame("BA"));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyOf("AA" + each.text, each.checksum));
    }
}

// The checksum of STX, `payload` and ETX, as four upper-case hex digits.
std::string checksumOf(const std::string& payload)
{
    unsigned sum = 0x02 + 0x03;
    for (const char c : payload)
        sum += static_cast<unsigned char>(c);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", sum & 0xFFFFu);
    return digits;
}

// The time read answers HHMM; general information is firmware (8), release
// MMYY, time HHMM, format S or M, speaker 00 (on) or FF (off), then the pool
// and what is free of it. At power-on file A takes 256 + 11 bytes of the
// 0x7800: 0x76F5 free.
TEST(Answers, TimeAndGeneralInformationSayWhatWasSet)
{
    struct Case {
        const char* name;
        std::vector<std::string> sent;
        std::string time;
        std::string timeChecksum; // by hand: "E " is 0x65, STX and ETX 5
        std::string information;
    };
    const std::vector<Case> cases{
        // 0x65 + 31 34 30 35 = 0x12F; + 5 = 0x134.
        {"as set, defaults", {"E 1405"}, "E 1405", "0134", "E\"SIGNEMU112261405S007800,76F5"},
        // 0x65 + 30 39 30 37 = 0x135; + 5 = 0x13A.
        {"24-hour, speaker off", {"E 0907", "E'M", "E!FF"}, "E 0907", "013A", "E\"SIGNEMU112260907MFF7800,76F5"},
        // 0x65 + 32 33 35 39 = 0x138; + 5 = 0x13D.
        {"12-hour again, speaker on", {"E 2359", "E'M", "E!FF", "E'S", "E!00"}, "E 2359", "013D",
            "E\"SIGNEMU112262359S007800,76F5"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        for (const auto& command : each.sent)
            sign.send(frame(command));
        sign.send(frame("F "));
        sign.send(frame("F\""));
        ASSERT_EQ(sign.replies.size(), 2u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyOf(each.time, each.timeChecksum));
        EXPECT_EQ(sign.replies[1], replyOf(each.information, checksumOf(each.information)));
    }
}

// `read`, then a read of the run sequence, in one frame.
std::string readThenSequence(const std::string& read) { return head + stx + read + etx + stx + "F." + etx + eot; }

// A read with no label, or more than one, is logged and not answered; the
// well-formed read after it in the same frame still is (E . T U A and STX,
// ETX add up to 0x162).
TEST(Answers, AReadThatIsNotWellFormedIsNotAnswered)
{
    const std::vector<std::string> malformed{"B", "BAB", "H", "H12", "J", "JDD", "F", "F$$", "F.A"};
    for (const auto& read : malformed) {
        SCOPED_TRACE(read);
        DecodedSign sign;
        sign.send(frame("E$AAU0100FFFF1BL00200000DDU07084000"));
        sign.send(readThenSequence(read));
        ASSERT_EQ(sign.replies.size(), 1u) << sign.log;
        EXPECT_EQ(sign.replies[0], replyOf("E.TUA", "0162")) << sign.log;
        EXPECT_TRUE(sign.logHas("skipped")) << sign.log;
    }
}

} // namespace
} // namespace signemu
