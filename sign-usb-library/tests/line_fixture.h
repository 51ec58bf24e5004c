// What a test of a sign on a serial line or the network starts from: none of the user's settings,
// short waits, no pauses unless the test asks for them, a scratch folder, the real library.
#pragma once

#include "sign_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class LineFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Where a test's pseudo-terminal is linked, as /dev/ttyUSB0 would be.
    std::string ttyPath() const { return (folder_ / "ttySign").string(); }

    SignLibrary library_;
    std::filesystem::path folder_;
};

using Bytes = std::vector<unsigned char>;

inline std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One transmission as marqueon frames it: five NULs, SOH, type code and address, the packets, EOT.
Bytes transmission(const std::string& packets, const std::string& header = "Z00");
