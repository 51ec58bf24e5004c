// Which BETABRITE_SIGN_LINE values the Windows library takes for a COM port.
// The rule is plain C++, so it is checked here on Linux; opening the port
// is tested under Wine (tests/wine).
#include "settings/serial_device_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Name {
    std::string text;
    bool isDevice;
};

void PrintTo(const Name& name, std::ostream* out) { *out << "'" << name.text << "'"; }

class WindowsSerialDeviceName : public testing::TestWithParam<Name> {};

TEST_P(WindowsSerialDeviceName, IsTakenForAComPortOnlyWhenWindowsNamesOneSo)
{
    EXPECT_EQ(betabrite::isSerialDeviceName(GetParam().text), GetParam().isDevice);
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsSerialDeviceName,
    testing::Values(Name{"COM1", true}, Name{"COM3", true}, Name{"com12", true}, Name{"Com255", true},
        Name{"\\\\.\\COM12", true}, Name{"\\\\.\\CNCA0", true},
        // Beyond what Windows numbers, no number, a number with a leading zero, or anything after it.
        Name{"COM256", false}, Name{"COM0", false}, Name{"COM", false}, Name{"COM03", false}, Name{"COM3:", false},
        Name{"COM3 ", false}, Name{"COMA", false}, Name{"COM1000", false},
        // The device namespace names one device, no path below it and no other namespace.
        Name{"\\\\.\\", false}, Name{"\\\\.\\COM1\\x", false}, Name{"\\\\.\\a/b", false}, Name{"\\\\?\\COM3", false},
        Name{"\\\\server\\COM3", false},
        // Linux paths, files and schemes are not ports here.
        Name{"/dev/ttyUSB0", false}, Name{"C:\\COM3", false}, Name{"socket://COM3:1", false}, Name{"", false}));

} // namespace
