// The forms a transmission may take on the way in: the type codes and
// addresses that reach this sign, nested packets with and without checksums,
// two transmissions in one write, and bytes above 0x7F in a checksum. Each
// frame is written out byte by byte; checksums are summed by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoded_sign.h"
#include "memory/page_text.h"

namespace signemu {
namespace {

using testing::countOf;
using testing::DecodedSign;
using testing::eot;
using testing::esc;
using testing::etx;
using testing::frame;
using testing::head;
using testing::stx;
using testing::sync;

// Hold, red, "HI": 41 41 1B 20 62 1C 31 48 49, with STX and ETX 0x0202.
const std::string textHi = "AA" + esc + " b\x1c" + "1HI";
// File A of 16 bytes: with STX and ETX 0x031E.
const std::string configA16 = "E$AAU0010FFFF";

// A transmission to `typeAndAddress` (type code and address) of one command.
std::string transmission(const std::string& typeAndAddress, const std::string& command)
{
    return sync + "\x01" + typeAndAddress + stx + command + eot;
}

// One command closed by ETX and `checksum`.
std::string checksummed(const std::string& command, const std::string& checksum)
{
    return head + stx + command + etx + checksum + eot;
}

std::string fileAText(const SignMemory& memory)
{
    const MemoryFile* file = memory.find('A', FileType::text);
    std::string text;
    for (const auto& page : file != nullptr ? file->pages : std::vector<Page>{})
        text += pageText(page);
    return text;
}

// A sign at address 2A: which type codes and addresses reach it. The
// reference: Z, ?, ! and z are all signs, 1 the one-line signs (this is one),
// ^ the BetaBrite family; 2 is the two-line signs, 0 the type of a sign's own
// replies and " of serial clocks, none of them this sign. 00 is every sign,
// ? stands for any one hex digit.
TEST(FrameForms, TypeCodesAndAddressesThatReachTheSign)
{
    struct Case {
        const char* typeAndAddress;
        bool taken;
    };
    const std::vector<Case> cases{
        {"Z00", true},
        {"?00", true},
        {"!00", true},
        {"^00", true},
        {"z00", true},
        {"100", true},
        {"200", false},
        {"000", false},
        {"\"00", false},
        {"Z2A", true},
        {"Z2a", true},
        {"^2a", true},
        {"Z2?", true},
        {"Z?A", true},
        {"Z?a", true},
        {"Z??", true},
        {"Z2B", false},
        {"Z3?", false},
        {"Z?B", false},
        {"Z0?", false},
        {"Z?0", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typeAndAddress);
        DecodedSign sign(0x2A);
        sign.send(transmission(each.typeAndAddress, textHi));
        EXPECT_EQ(fileAText(sign.memory), each.taken ? "HI" : "") << sign.log;
        EXPECT_EQ(sign.decoder.framesCompleted(), each.taken ? 1u : 0u);
        EXPECT_EQ(sign.logHas("is not for this sign; ignored"), !each.taken) << sign.log;
    }
}

// Type z first lays memory out as 26 text files A to Z of 150 bytes each,
// then carries out the frame's commands.
TEST(FrameForms, TypeZLaysOutTwentySixFilesFirst)
{
    DecodedSign sign;
    sign.send(sync + "\x01z00" + stx + "AZ" + esc + " bLAST" + etx + stx + "AA" + esc + " bFIRST" + eot);
    ASSERT_EQ(sign.memory.files.size(), 26u) << sign.log;
    char expected = 'A';
    for (const auto& [label, file] : sign.memory.files) {
        EXPECT_EQ(label, expected++);
        EXPECT_EQ(file.type, FileType::text);
        EXPECT_EQ(file.size, 150u) << "file " << label;
    }
    EXPECT_EQ(sign.memory.sequence.labels, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(fileAText(sign.memory), "FIRST");
    ASSERT_NE(sign.memory.find('Z', FileType::text), nullptr);
    EXPECT_EQ(sign.memory.find('Z', FileType::text)->data, esc + " bLAST");
    const std::string text150 = "AY" + esc + " b" + std::string(150, 'x');
    sign.send(frame(text150));
    EXPECT_EQ(sign.memory.find('Y', FileType::text)->data.size(), 150u)
        << "a 150-byte file keeps no more than 150 bytes";
}

// Every way a command may end, alone and nested, in one write or two: the
// commands are carried out, each transmission counts once as completed (the
// outputs are written and its sender counted active on it), and nothing is
// left open.
TEST(FrameForms, EachWayOfEndingACommandCompletesTheFrame)
{
    struct Case {
        const char* name;
        std::string stream;
        std::string text;
        unsigned size;
        unsigned long frames;
    };
    const std::string config = sync + "\x01Z00" + stx + configA16 + etx + eot;
    const std::vector<Case> cases{
        {"no ETX", head + stx + textHi + eot, "HI", 256, 1},
        {"ETX, no checksum", head + stx + textHi + etx + eot, "HI", 256, 1},
        {"ETX and checksum", head + stx + textHi + etx + "0202" + eot, "HI", 256, 1},
        {"nested: checksum, then none", head + stx + configA16 + etx + "031E" + stx + textHi + eot, "HI", 16, 1},
        {"nested: none, then checksum", head + stx + configA16 + stx + textHi + etx + "0202" + eot, "HI", 16, 1},
        {"nested: bare ETX each", head + stx + configA16 + etx + stx + textHi + etx + eot, "HI", 16, 1},
        {"nested: checksum each, one lower case",
            head + stx + configA16 + etx + "031e" + stx + textHi + etx + "0202" + eot, "HI", 16, 1},
        {"two transmissions in one write, ETX-EOT then checksum-EOT", config + head + stx + textHi + etx + "0202" + eot,
            "HI", 16, 2},
        {"two transmissions, the second no ETX", config + head + stx + textHi + eot, "HI", 16, 2},
        // A sign's reply on the same line (type 0; A A O T H E R and STX, ETX: 0x0209) is no frame for this sign.
        {"a reply between two transmissions",
            config + std::string(20, '\0') + "\x01" + "000" + stx + "AAOTHER" + etx + "0209" + eot + head + stx + textHi
                + eot,
            "HI", 16, 2},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        for (const std::size_t chunk : {std::size_t{1}, each.stream.size()}) {
            SCOPED_TRACE(chunk);
            DecodedSign sign;
            for (std::size_t at = 0; at < each.stream.size(); at += chunk)
                sign.send(each.stream.substr(at, chunk));
            sign.decoder.endOfStream();
            EXPECT_EQ(fileAText(sign.memory), each.text) << sign.log;
            EXPECT_EQ(sign.memory.files.at('A').size, each.size);
            EXPECT_EQ(sign.decoder.framesCompleted(), each.frames) << sign.log;
            EXPECT_FALSE(sign.decoder.midFrame());
            EXPECT_FALSE(sign.logHas("before EOT")) << sign.log;
            EXPECT_FALSE(sign.logHas("checksum")) << sign.log;
            EXPECT_EQ(countOf(sign.log, "memory configured"), each.size == 16 ? 1u : 0u) << sign.log;
        }
    }
}

// Extended characters (0x80 and up) count in the checksum with their value.
TEST(FrameForms, ChecksumCountsBytesAboveSeventyFAsTheirValue)
{
    struct Case {
        const char* name;
        std::string command;
        std::string checksum;
    };
    const std::vector<Case> cases{
        // The reference's worked packet: STX A A ESC & b FS C TEST ETX adds up to 0x02C9.
        {"the reference's packet", "AA" + esc + "&b\x1c" + "CTEST", "02C9"},
        // 41 41 1B 20 62 = 0x11F; + 0xCC = 0x1EB; + STX and ETX = 0x1F0.
        {"a heart", "AA" + esc + " b\xcc", "01F0"},
        // 0x11F + 0x80 + 0xFF = 0x29E; + 5 = 0x2A3.
        {"the lowest and highest bytes", "AA" + esc + " b\x80\xff", "02A3"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DecodedSign sign;
        sign.send(checksummed(each.command, each.checksum));
        EXPECT_FALSE(sign.logHas("does not match")) << sign.log;
        EXPECT_EQ(sign.memory.files.at('A').data, each.command.substr(2));
    }
}

} // namespace
} // namespace signemu
