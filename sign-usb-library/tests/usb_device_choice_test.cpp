// Which sign is used when several are attached, and how the user picks another.
#include "sign_frames.h"
#include "usb_test_fixture.h"

#include <string>

namespace {

struct Choice {
    std::string name;
    const char* setting; // nullptr: no choice made
    const char* value;
    // 11 or 12, picking which of the two signs must receive the frame.
    int expectedAddress;
    friend void PrintTo(const Choice& c, std::ostream* out) { *out << c.name; }
};

class TwoSigns : public UsbTest, public testing::WithParamInterface<Choice> {};

TEST_P(TwoSigns, FramesGoToTheChosenSignOnly)
{
    // Attached and listed out of address order, so "first" has to mean the lowest address.
    mock::SignDescription later;
    later.address = 12;
    later.port = 2;
    later.serial = "B-0002";
    mock::SignDescription earlier;
    earlier.address = 11;
    earlier.port = 1;
    earlier.serial = "A-0001";
    // Attached in the order 12 then 11, so the bus lists the higher address first.
    mock::Sign& at12 = bus_.attach(later);
    mock::Sign& at11 = bus_.attach(earlier);
    // The value is set even when it is an empty string; only a null setting leaves the environment
    // alone.
    if (GetParam().setting)
        setenv(GetParam().setting, GetParam().value, 1);

    auto frame = frames::text("CHOSEN");
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    // The close result is not checked; only where the frame went matters here.
    library_.close();

    // Any other address counts as 12.
    mock::Sign& chosen = GetParam().expectedAddress == 11 ? at11 : at12;
    mock::Sign& other = GetParam().expectedAddress == 11 ? at12 : at11;
    EXPECT_EQ(chosen.bytesTo(0x02), frame);
    EXPECT_TRUE(other.packets().empty());
}

// "1:12" and "001:012" name the same sign, and an empty BETABRITE_SIGN_DEVICE falls back to the
// lowest address, 11.
INSTANTIATE_TEST_SUITE_P(Cases, TwoSigns,
    testing::Values(Choice{"NoChoiceTakesLowestAddress", nullptr, nullptr, 11},
        Choice{"BusAddress", "BETABRITE_SIGN_DEVICE", "1:12", 12},
        Choice{"BusAddressZeroPadded", "BETABRITE_SIGN_DEVICE", "001:012", 12},
        Choice{"BusAddressOfTheFirst", "BETABRITE_SIGN_DEVICE", "1:11", 11},
        Choice{"Serial", "BETABRITE_SIGN_SERIAL", "B-0002", 12},
        Choice{"SerialOfTheFirst", "BETABRITE_SIGN_SERIAL", "A-0001", 11},
        Choice{"EmptySettingMeansNoChoice", "BETABRITE_SIGN_DEVICE", "", 11}),
    [](const auto& info) { return info.param.name; });

} // namespace
