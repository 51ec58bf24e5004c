// The real program draws HELLO: its PNG, read back with libpng, must have lit
// LEDs exactly where the letters are and in the colour that was sent.

#include <gtest/gtest.h>
#include <png.h>

#include <set>
#include <string>
#include <vector>

#include "emulator_process.hpp"
#include "led_image.hpp"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::TempFolder;

const std::string kConfig = "\0\0\0\0\0\x01Z00\x02" "E$AAU07D0FFFF\x04"s;

std::string hello_frame(char mode) {
  return "\0\0\0\0\0\x01Z00\x02" "AA\x1b "s + mode + "\x1c" "Z40FFFFHELLO\x04";
}

struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<png_byte> rgb;
  Rgb at(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

bool read_png(const std::string& path, DecodedPng& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

class HelloSnapshot : public ::testing::TestWithParam<char> {};

// Rotate and flash are held at their first full frame in a snapshot, so
// every mode gives the same picture.
TEST_P(HelloSnapshot, LitLedsAreTheLettersInTheSentColour) {
  TempFolder folder;
  const std::string socket = folder / "sign.sock";
  const std::string png = folder / "sign.png";
  EmulatorProcess emulator({"--headless", "--socket", socket, "--snapshot", png, "--exit-after", "1"}, folder / "out.txt");
  ASSERT_TRUE(emulator.wait_until_listening()) << emulator.output();
  ASSERT_TRUE(testing::send_to_sign(socket, kConfig + hello_frame(GetParam())));
  ASSERT_EQ(emulator.wait_for_exit(), 0) << emulator.output();

  DecodedPng image;
  ASSERT_TRUE(read_png(png, image)) << "not a readable PNG: " << png;
  ASSERT_EQ(image.width, static_cast<png_uint_32>(led_centre_x(kMatrixColumns - 1) + kLedPitch / 2 + kBoardMargin));

  // "HELLO" is 5 cells of 6 columns less the last gap: 29 columns, centred from column 25.
  std::set<int> expected_columns;
  for (int letter = 0; letter < 5; ++letter) {
    for (int column = 0; column < 5; ++column) expected_columns.insert(25 + letter * 6 + column);
  }
  std::set<int> lit_columns;
  const Rgb sent{0x40, 0xFF, 0xFF};
  for (int column = 0; column < kMatrixColumns; ++column) {
    for (int row = 0; row < kMatrixRows; ++row) {
      const Rgb led = image.at(led_centre_x(column), led_centre_y(row));
      if (led == kUnlitColour) continue;
      EXPECT_EQ(led, sent) << "column " << column << " row " << row;
      lit_columns.insert(column);
    }
  }
  EXPECT_EQ(lit_columns, expected_columns);

  // H: both uprights full height, the bar only on the middle row.
  for (int row = 0; row < kMatrixRows; ++row) {
    EXPECT_EQ(image.at(led_centre_x(25), led_centre_y(row)), sent) << "left upright, row " << row;
    EXPECT_EQ(image.at(led_centre_x(29), led_centre_y(row)), sent) << "right upright, row " << row;
    EXPECT_EQ(image.at(led_centre_x(27), led_centre_y(row)) == sent, row == 3) << "bar, row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HelloSnapshot, ::testing::Values('b', 'a', 'c'),
                         [](const auto& info) { return std::string("mode_") + info.param; });

}  // namespace
}  // namespace signemu
