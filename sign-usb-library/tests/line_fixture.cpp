/*
 * Gives each line test a clean start (no sign settings, a 300 ms timeout, no pauses, a scratch
 * folder) and undoes it after closing the library.
 */
#include "line_fixture.h"

#include "sign_settings.h"

#include <cstdlib>

void LineFixture::SetUp()
{
    unsetSignSettings();
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", "0", 1);
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
    // literal.
    char pattern[] = "/tmp/betabrite-line-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
}

void LineFixture::TearDown()
{
    library_.close();
    unsetSignSettings();
    std::filesystem::remove_all(folder_);
}

Bytes transmission(const std::string& packets, const std::string& header)
{
    // With the default header, packets "AB" give five NULs, SOH, "Z00AB" and EOT: 12 bytes.
    return asBytes(std::string(5, '\0') + "\x01" + header + packets + "\x04");
}
