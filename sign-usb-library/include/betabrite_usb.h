// The entry points of the sign's USB library, as the program loads them.
// Usable from C and C++; link with -lbetabriteusb (pkg-config betabriteusb).
//
// Where the sign is comes from the environment: the sign on USB by default;
// BETABRITE_SIGN_SOCKET=PATH for the emulated sign; BETABRITE_SIGN_LINE for a sign
// on a serial line (/dev/ttyUSB0, opened exclusively and raw at
// BETABRITE_SIGN_LINE_SETTINGS, default 9600,7E1) or behind a serial device server
// (socket://HOST:PORT raw, or rfc2217://HOST:PORT with the line set over Telnet). There a sign answers reads, and
// BETABRITE_SIGN_VERIFY=1 makes each write count only once the sign reads back what was written.
#pragma once

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

// 32-bit Windows builds of this interface use __stdcall; Linux has one convention.
#if defined(_WIN32) && !defined(_WIN64)
#define BETABRITE_CALL __stdcall
#else
#define BETABRITE_CALL
#endif

#if defined(_WIN32)
#define BETABRITE_EXPORT // a Windows build names its exports in a module-definition file
#else
#define BETABRITE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 1.0 when a link to the sign is open (or already was), 0.0 otherwise.
BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Open(void);

// The frame's length, as a float, when the sign took the whole frame; 0.0 when it did not
// (nothing open, nothing to send, only part of it went out, a 7-bit line cannot carry one
// of its bytes, or, with verify on, the sign did not read back what was written). Waits
// first, when the previous write ended too recently for the sign (BETABRITE_SIGN_GAP_MS,
// _SETTLE_MS); one line on standard error says why a write failed.
BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Write(const char* bytes, int32_t length);

// 1.0 when an open link was closed, 0.0 when there was nothing to close.
BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Close(void);

// For a process about to end without closing (stopped by a signal): puts back the serial line's
// terminal settings and ends its exclusive mode, as USBBULK_Close would, printing and waiting for
// nothing; the process's end closes the rest. Safe in a signal handler, also while another call
// is under way. 1.0 when a serial line was given back, 0.0 when none was open (or it already
// was). Newer than the other three: look it up and call it only when the library has it.
BETABRITE_EXPORT float BETABRITE_CALL USBBULK_Release(void);

#ifdef __cplusplus
}
#endif
