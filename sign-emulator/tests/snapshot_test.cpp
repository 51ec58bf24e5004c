// The real program draws HELLO: its PNG, read back with libpng, must have lit
// LEDs exactly where the letters are and in the colour that was sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "emulator_process.h"
#include "led_picture.h"
#include "outputs/led_image.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

const std::string config = "\0\0\0\0\0\x01Z00\x02"
                           "E$AAU07D0FFFF\x04"s;

std::string helloFrame(char mode)
{
    return "\0\0\0\0\0\x01Z00\x02"
           "AA\x1b "s
        + mode
        + "\x1c"
          "Z40FFFFHELLO\x04";
}

class HelloSnapshot : public ::testing::TestWithParam<char> {};

// Rotate and flash are held at their first full frame in a snapshot, so
// every mode gives the same picture.
TEST_P(HelloSnapshot, LitLedsAreTheLettersInTheSentColour)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string png = folder / "sign.png";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--snapshot", png, "--exit-after", "1"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ASSERT_TRUE(testing::sendToSign(socket, config + helloFrame(GetParam())));
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();

    testing::Picture image;
    ASSERT_TRUE(testing::readPng(png, image)) << "not a readable PNG: " << png;
    ASSERT_EQ(image.width, ledCentreX(matrixColumns - 1) + ledPitch / 2 + boardMargin);
    EXPECT_EQ(testing::litColumns(image), testing::helloColumns("#40FFFF"));

    const Rgb sent{0x40, 0xFF, 0xFF};
    // H: both uprights full height, the bar only on the middle row.
    for (int row = 0; row < matrixRows; ++row) {
        EXPECT_EQ(image.led(25, row), sent) << "left upright, row " << row;
        EXPECT_EQ(image.led(29, row), sent) << "right upright, row " << row;
        EXPECT_EQ(image.led(27, row) == sent, row == 3) << "bar, row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HelloSnapshot, ::testing::Values('b', 'a', 'c'),
    [](const auto& info) { return std::string("mode_") + info.param; });

// A strip shows the motion: rotate's frames, 250 ms apart, each further left.
TEST(SnapshotStrip, FramesOfARotatingMessageOneUnderAnother)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string strip = folder / "strip.png";
    EmulatorProcess emulator({"--headless", "--socket", socket, "--snapshot-strip", strip, "--strip-frames", "4",
                                 "--strip-step", "500", "--exit-after", "1"},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ASSERT_TRUE(testing::sendToSign(socket, config + helloFrame('a')));
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();

    testing::Picture image;
    ASSERT_TRUE(testing::readPng(strip, image));
    const int frameHeight = ledCentreY(matrixRows - 1) + ledPitch / 2 + boardMargin;
    ASSERT_EQ(image.height, 4 * frameHeight);
    const Rgb sent{0x40, 0xFF, 0xFF};
    // Rotate moves one column per 25 ms: the H's left upright is at column 80 - t/25.
    for (int frame = 1; frame < 4; ++frame) {
        const int column = matrixColumns - frame * 500 / static_cast<int>(rotateStepMs);
        EXPECT_EQ(image.at(ledCentreX(column), frame * frameHeight + ledCentreY(0)), sent) << "frame " << frame;
        EXPECT_NE(image.at(ledCentreX(column - 1), frame * frameHeight + ledCentreY(0)), sent) << "frame " << frame;
    }
}

// The sign's own characters sent to the real program, raw and through 0x08:
// degree (0x08 I), heart (0xCC), e acute (0x82) and 0xD3, a woman's sign on
// the Prism and a man's on the 1036; the Classic has no pictographs.
struct OwnCharacters {
    std::string model;
    std::string shown;
    std::vector<std::string> leds; // the held line, columns 28-50, '#' lit
};

std::ostream& operator<<(std::ostream& out, const OwnCharacters& c) { return out << c.model; }

const std::vector<OwnCharacters> ownCharacters{
    {"prism", "°♥é♀",
        {
            ".##.. ..... ...#. .###.",
            "#..#. .#.#. ..#.. #...#",
            "#..#. ##### .###. #...#",
            ".##.. ##### #...# .###.",
            "..... .###. ##### ..#..",
            "..... ..#.. #.... .###.",
            "..... ..... .###. ..#..",
        }},
    {"1036", "°♥é♂",
        {
            ".##.. ..... ...#. ..###",
            "#..#. .#.#. ..#.. ...##",
            "#..#. ##### .###. ..#.#",
            ".##.. ##### #...# .##..",
            "..... .###. ##### #..#.",
            "..... ..#.. #.... #..#.",
            "..... ..... .###. .##..",
        }},
    {"classic", "°?é?",
        {
            ".##.. .###. ...#. .###.",
            "#..#. #...# ..#.. #...#",
            "#..#. ....# .###. ....#",
            ".##.. ...#. #...# ...#.",
            "..... ..#.. ##### ..#..",
            "..... ..... #.... .....",
            "..... ..#.. .###. ..#..",
        }},
};

class SignCharacters : public ::testing::TestWithParam<OwnCharacters> {};

TEST_P(SignCharacters, DrawnLoggedAndReportedAsTheModelShowsThem)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string png = folder / "sign.png";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator({"--headless", "--socket", socket, "--snapshot", png, "--state-json", json, "--exit-after",
                                 "1", "--model", GetParam().model},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ASSERT_TRUE(testing::sendToSign(socket,
        config
            + "\0\0\0\0\0\x01Z00\x02"
              "AA\x1b b\x1cZFF0000\x08I\xcc\x82\x08\x73\x04"s));
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();

    testing::Picture image;
    ASSERT_TRUE(testing::readPng(png, image));
    // Four cells of six columns less the last gap: 23 columns, held from column 28.
    constexpr int left = (matrixColumns - 23) / 2;
    for (int row = 0; row < matrixRows; ++row) {
        std::string drawn;
        for (int column = left; column < left + 23; ++column) {
            const Rgb led = image.led(column, row);
            drawn += led == unlitColour ? (column - left) % 6 == 5 ? ' ' : '.' : led == Rgb{0xFF, 0, 0} ? '#' : '?';
        }
        EXPECT_EQ(drawn, GetParam().leds[static_cast<std::size_t>(row)]) << "row " << row;
    }
    EXPECT_EQ(testing::litColumns(image).begin()->first, left);
    EXPECT_LT(testing::litColumns(image).rbegin()->first, left + 23);

    const auto state = nlohmann::json::parse(readFile(json));
    const auto& page = state.at("files").at(0).at("pages").at(0);
    EXPECT_EQ(page.at("runs").at(0).at("text"), GetParam().shown);
    EXPECT_EQ(page.at("text"), GetParam().shown);
    EXPECT_EQ(state.at("model"), GetParam().model);
    EXPECT_NE(emulator.output().find("4 bytes: " + GetParam().shown), std::string::npos) << emulator.output();
}

INSTANTIATE_TEST_SUITE_P(Models, SignCharacters, ::testing::ValuesIn(ownCharacters),
    [](const auto& info) { return "model_" + info.param.model; });

} // namespace
} // namespace signemu
