#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <deque>
#include <string>

#include "memory/sign_memory.h"
#include "outputs/live_show.h"
#include "outputs/terminal_picture.h"

namespace signemu {

// The sign's face drawn live in the terminal the emulator runs in (its
// controlling terminal): the LED rows in coloured half blocks on the
// terminal's alternate screen, centred, redrawn only when the picture
// changes, and again when the terminal is resized. When standard output is
// that same terminal, the log scrolls in the lines under the face.
//
// The terminal is never written blocking: output waits in a buffer for the
// terminal to take it, a new picture is drawn only once the last one went
// out (the ones between are dropped), and log lines past the buffer's bound
// are counted and left out. A terminal that stops reading slows nothing else.
class TerminalFace {
public:
    TerminalFace() = default;
    TerminalFace(const TerminalFace&) = delete;
    TerminalFace& operator=(const TerminalFace&) = delete;
    ~TerminalFace() { close(); }

    // Takes over the controlling terminal; false with `error` set when there
    // is none or it cannot draw. `colorTerm` and `term`: COLORTERM and TERM.
    bool open(const char* colorTerm, const char* term, std::string& error);

    // Gives the terminal back as it was found: its modes, the normal screen,
    // the cursor. Waits a little for the terminal to take what is left.
    void close();

    // Whether the log belongs on the face (standard output is this terminal).
    bool takesLog() const { return takesLog_; }
    void addLogLine(const std::string& line);

    int fd() const { return fd_; }
    bool wantsToWrite() const { return !pending_.empty(); }

    int timeoutMs(int longest) const;
    void follow(const SignMemory& memory) { show_.follow(memory); }

    // Writes what waits, follows a resize and draws the picture if due; false
    // once the terminal is gone (`hungUp`: poll said so, or a write failed).
    bool tend(const SignMemory& memory, bool hungUp);

private:
    // The face's modes and screen on the terminal, and the terminal's own back.
    void takeOver();
    void giveBack();
    void suspend();
    void layOut();
    void drawFace(const LedFrame& frame, bool whole);
    void showLogLine(const std::string& line);
    void flush();

    int fd_ = -1;
    termios saved_{};
    bool modesSaved_ = false;
    bool takesLog_ = false;
    bool gone_ = false;
    TerminalColours colours_ = TerminalColours::palette256;
    int columns_ = 80;
    int rows_ = 24;
    int faceTop_ = 1;  // first line of the face, from 1
    int faceLeft_ = 1; // first column of the face, from 1
    int logTop_ = 0;   // first line of the log's scrolling region; 0: no room for the log
    std::string pending_;
    std::size_t droppedLines_ = 0;
    std::deque<std::string> recentLog_; // reshown after a resize
    LedFrame shown_;
    bool anyShown_ = false;
    LiveShow show_{std::chrono::milliseconds(40)};
};

} // namespace signemu
