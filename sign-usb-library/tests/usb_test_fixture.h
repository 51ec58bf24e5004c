// Common ground for tests on the emulated bus: a clean environment, a fresh bus,
// the real library, and a closed link afterwards.
#pragma once

#include "mock_sign.h"
#include "sign_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

inline void clearSignSettings()
{
    for (const char* name : {"BETABRITE_SIGN_SOCKET", "BETABRITE_SIGN_DEVICE", "BETABRITE_SIGN_SERIAL",
             "BETABRITE_SIGN_TIMEOUT_MS", "BETABRITE_SIGN_GAP_MS", "BETABRITE_SIGN_SETTLE_MS"}) {
        unsetenv(name);
    }
}

// Pauses between writes are the subject of their own tests; elsewhere they only cost time.
inline void withoutPauses()
{
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", "0", 1);
}

class UsbTest : public testing::Test {
protected:
    void SetUp() override
    {
        clearSignSettings();
        withoutPauses();
    }
    void TearDown() override
    {
        library_.close();
        clearSignSettings();
    }

    SignLibrary library_;
    mock::Bus bus_;
};
