// The sign's answer to a read-back carries, after ETX, the sum of every byte from its STX through
// that ETX, kept to 16 bits and written as four hex digits. Anything else there is a wrong
// checksum and confirms nothing; an answer without ETX, or with ETX and no digits, carries no
// checksum (every answer a sign sends has one) and confirms nothing either. Sums worked by hand
// from the protocol reference's example: STX "AA" ESC "&b" FS "CTEST" ETX adds up to 0x02C9.
#include "line_fixture.h"
#include "line_peers.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The packet of the reference's example, as a text write of file A (written without a checksum).
const std::string example = "AA\x1B&b\x1C"
                            "CTEST";
// A long one: "AA" and a thousand 'M's, STX and ETX add up to 77135 = 0x12D4F; the checksum keeps
// 0x2D4F (a sum taken mod 65535, a mistake one peer made, would give 0x2D50).
const std::string longText = "AA" + std::string(1000, 'M');

const std::string wrongChecksum = "the sign's answer to the read-back of text file A has a wrong checksum";
const std::string noChecksum = "the sign's answer to the read-back of text file A has no checksum";

struct ChecksumCase {
    std::string name;
    std::string written; // the text packet after STX, as written and as the sign holds it
    std::string after;   // what follows the payload in the answer, up to the EOT
    std::string reason;  // empty: delivery confirmed
    friend void PrintTo(const ChecksumCase& c, std::ostream* out) { *out << c.name; }
};

class ReplyChecksum : public LineFixture, public testing::WithParamInterface<ChecksumCase> {};

TEST_P(ReplyChecksum, ConfirmsOnlyWithFourHexDigitsOfTheSum)
{
    PseudoTerminal line(ttyPath());
    setenv("BETABRITE_SIGN_LINE", line.path().c_str(), 1);
    setenv("BETABRITE_SIGN_VERIFY", "1", 1);
    const Bytes frame = transmission("\x02" + GetParam().written);
    std::string read;
    std::thread sign([&] {
        answerTransmissions(line.master(), [&](const std::string& transmission) {
            if (readRequest(transmission).empty())
                return std::string();
            read = readRequest(transmission);
            return std::string(20, '\0')
                + "\x01"
                  "000\x02"
                + GetParam().written + GetParam().after + "\x04";
        });
    });

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), GetParam().reason.empty() ? static_cast<float>(frame.size()) : 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    sign.join();
    EXPECT_EQ(read, "BA");
    EXPECT_EQ(output.text(), GetParam().reason.empty() ? "" : "betabriteusb: " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, ReplyChecksum,
    testing::Values(ChecksumCase{"UpperCase", example,
                        "\x03"
                        "02C9",
                        ""},
        ChecksumCase{"LowerCase", example,
            "\x03"
            "02c9",
            ""},
        ChecksumCase{"LongPastSixteenBits", longText,
            "\x03"
            "2D4F",
            ""},
        ChecksumCase{"LongTakenModulo65535", longText,
            "\x03"
            "2D50",
            wrongChecksum},
        ChecksumCase{"OneOff", example,
            "\x03"
            "02CA",
            wrongChecksum},
        ChecksumCase{"WithoutTheEtx", example,
            "\x03"
            "02C6",
            wrongChecksum},
        ChecksumCase{"FromTheSoh", example,
            "\x03"
            "035A",
            wrongChecksum},
        ChecksumCase{"ThreeDigits", example,
            "\x03"
            "2C9",
            wrongChecksum},
        ChecksumCase{"FiveDigits", example,
            "\x03"
            "002C9",
            wrongChecksum},
        ChecksumCase{"LeadingBlank", example,
            "\x03"
            " 2C9",
            wrongChecksum},
        ChecksumCase{"LeadingPlus", example,
            "\x03"
            "+2C9",
            wrongChecksum},
        ChecksumCase{"TrailingBlank", example,
            "\x03"
            "2C9 ",
            wrongChecksum},
        ChecksumCase{"NoDigitAtAll", example,
            "\x03"
            "ZZZZ",
            wrongChecksum},
        ChecksumCase{"EtxWithoutChecksum", example, "\x03", noChecksum},
        ChecksumCase{"NoEtxNoChecksum", example, "", noChecksum},
        // Without ETX the digits are no checksum but part of the content.
        ChecksumCase{"NoEtxButDigits", example, "02C9", noChecksum}),
    [](const auto& info) { return info.param.name; });

} // namespace
