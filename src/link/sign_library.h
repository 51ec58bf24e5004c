#pragma once

#include <cstdint>

#include "common/byte_string.h"
#include "platform/dynamic_library.h"

// The sign's USB library entry points, as the library exports them.
// Every one returns a single-precision value.
extern "C" {
using UsbBulkOpen = float(MARQUEON_LIBRARY_CALL*)();
using UsbBulkClose = float(MARQUEON_LIBRARY_CALL*)();
using UsbBulkWrite = float(MARQUEON_LIBRARY_CALL*)(const char* bytes, std::int32_t length);
using UsbBulkRelease = float(MARQUEON_LIBRARY_CALL*)();
}

// The bound library: its handle and a table of its three entry points, and
// of USBBULK_Release where the library has it (ours; not every library does).
// It stays loaded until the process ends.
struct SignLibrary {
    platform::LibraryHandle module = nullptr;
    UsbBulkOpen open = nullptr;
    UsbBulkClose close = nullptr;
    UsbBulkWrite write = nullptr;
    UsbBulkRelease release = nullptr;
};

// The sign library's base name; the file is "libbetabriteusb.so" on Linux and
// "betabriteusb.dll" on Windows, loaded by bare name.
inline constexpr const char* signLibraryBaseName = "betabriteusb";

// Its major version. Where file names carry it ("libbetabriteusb.so.1", the
// SONAME), that name is tried when the bare name is not there: an install of
// the runtime library alone (a library package without its development link)
// holds only that name.
inline constexpr int signLibraryMajorVersion = 1;

// Loads the library (by its bare name, else by its SONAME) and resolves its
// three entry points. A missing library or entry point is a critical error
// that ends the process; this returns only with every entry point bound.
// From then on, a process that ends with the link still open (a stop) has
// the library give its serial line back first, through USBBULK_Release.
SignLibrary bindSignLibrary();

// True when the link opened: any result but zero (a NaN included) counts.
bool openLink(const SignLibrary& library);

// Hands the whole frame to the library. True when it took the frame: by the
// same rule as the open, only a result equal to zero (either sign) is a failure.
bool writeFrame(const SignLibrary& library, const ByteString& frame);

// Its result is not looked at either.
void closeLink(const SignLibrary& library);
