#pragma once

// Exit statuses of a run, so that a calling script can tell what happened.
namespace exit_status {
inline constexpr int sent = 0;          // link opened and the library took both frames whole
inline constexpr int stopped = 0;       // the user at the window stopped the run
inline constexpr int openFailed = 1;    // the link did not open; the script still ran to its end
inline constexpr int writeFailed = 1;   // a write's result was zero: that frame did not reach the sign whole
inline constexpr int criticalError = 2; // the sign library or one of its entry points is missing
// A run stopped by a signal ends as the shell would report it.
inline constexpr int forSignal(int signalNumber) { return 128 + signalNumber; }
} // namespace exit_status
