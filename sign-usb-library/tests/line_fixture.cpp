#include "line_fixture.h"

#include <cstdlib>

namespace {

const char* const settingNames[] = {"BETABRITE_SIGN_SOCKET", "BETABRITE_SIGN_LINE", "BETABRITE_SIGN_LINE_SETTINGS",
    "BETABRITE_SIGN_VERIFY", "BETABRITE_SIGN_TIMEOUT_MS", "BETABRITE_SIGN_GAP_MS", "BETABRITE_SIGN_SETTLE_MS",
    "BETABRITE_SIGN_DEVICE", "BETABRITE_SIGN_SERIAL", "BETABRITE_SIGN_KEEP_CONFIGURATION"};

} // namespace

void LineFixture::SetUp()
{
    for (const char* name : settingNames)
        unsetenv(name);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", "0", 1);
    char pattern[] = "/tmp/betabrite-line-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
}

void LineFixture::TearDown()
{
    library_.close();
    for (const char* name : settingNames)
        unsetenv(name);
    std::filesystem::remove_all(folder_);
}

Bytes transmission(const std::string& packets, const std::string& header)
{
    return asBytes(std::string(5, '\0') + "\x01" + header + packets + "\x04");
}
