// A serial line we hold open, left on release as we found it: its terminal settings put back,
// its exclusive mode given up, then closed.
#pragma once

#include <optional>
#include <termios.h>

namespace betabrite {

class HeldLine {
public:
    // Owns `fd` and notes the line's terminal settings as they are now. The first line held
    // (the library holds one at a time) is also noted where giveBackHeldLineAtOnce finds it.
    explicit HeldLine(int fd);
    // Puts back the settings it noted when they were changed through it, leaves the exclusive
    // mode it took, and closes. Neither waits: a pseudo-terminal (or a serial server's) keeps a
    // client's TIOCEXCL after that client has gone, and would shut out the next one.
    ~HeldLine();
    HeldLine(HeldLine&& other) noexcept;
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;
    HeldLine& operator=(HeldLine&&) = delete;

    int fd() const { return fd_; }
    // Further opens fail for everyone but root until release (TIOCEXCL); false (errno) when refused.
    bool makeExclusive();
    // Sets the line at once; false (errno) when the driver refuses, which may have taken part of it.
    bool setTerminal(const termios& wanted);

private:
    int fd_;
    std::optional<termios> original_;
    bool settingsChanged_ = false;
    bool madeExclusive_ = false;
    bool reachable_ = false; // noted for giveBackHeldLineAtOnce
};

// For a process about to end without closing (a stop signal's handler): puts back the held line's
// terminal settings and ends its exclusive mode, as closing would, but leaves it open. Only
// system calls and lock-free atomics, so a signal handler may call it, also while another call is
// using the line. True when there was a line to give back; once given back, it is not again.
bool giveBackHeldLineAtOnce() noexcept;

} // namespace betabrite
