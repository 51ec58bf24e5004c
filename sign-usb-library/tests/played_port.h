// A serial port's output queue, played by the test for one pseudo-terminal. A UART keeps what it
// was given until the bytes have gone down the line, and a write is sent only once that queue is
// empty; this machine's pseudo-terminals report an empty queue at once (TIOCOUTQ on the slave is
// always 0, whether or not the far end has read), so there a write that does not wait for its
// bytes cannot be told from one that does. While a port is played, the bytes the library writes
// to that device stay queued until the test's far end says it took them, and TIOCOUTQ says so.
//
// The test program defines write and ioctl itself (and exports them), so the library's calls
// come here first; everything else goes on to the C library unchanged.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace played_port {

// Plays the output queue of the device `device` (a pseudo-terminal's slave) until `stop`.
void play(dev_t device);
void stop();
// The far end took `count` more bytes off the line.
void took(std::size_t count);
// From now on the port cannot say what it holds: TIOCOUTQ fails with `error` (0: it can again).
void failQueries(int error);
// How many times the library asked the played port what it still holds.
int queries();

} // namespace played_port
