// Common ground for tests on the emulated bus: a clean environment, a fresh bus,
// the real library, and a closed link afterwards.
#pragma once

#include "mock_sign.h"
#include "sign_library.h"
#include "sign_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The emulated bus runs GLib threads that read the environment at any time. Adding or
// removing a variable reallocates or shifts the environment under such a reader (a crash
// in getenv was seen); replacing the value of one that already exists does neither. So
// every setting exists from the start of the test program (see mock_bus_main.cpp), and a
// setting is cleared by making it empty, which the library reads as not set.
inline void clearSignSettings() { emptySignSettings(); }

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
