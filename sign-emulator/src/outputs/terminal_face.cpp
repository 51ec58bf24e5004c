#include "outputs/terminal_face.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace signemu {
namespace {

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspending = 0;
struct sigaction previousWinch {};
struct sigaction previousStop {};

void onResize(int) { resized = 1; }
void onSuspend(int) { suspending = 1; }

void handle(int signal, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, previous);
}

// Past this much output waiting for a slow terminal, log lines are left out.
constexpr std::size_t maxPending = 64 * 1024;
constexpr std::size_t keptLogLines = 200;

std::string cursorTo(int line, int column)
{
    return "\x1b[" + std::to_string(line) + ";" + std::to_string(column) + "H";
}

// At most `columns` characters of a log line (UTF-8 continuation bytes take no column).
std::string fitted(const std::string& line, int columns)
{
    int used = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (used == columns)
            return line.substr(0, i);
        ++used;
    }
    return line;
}

// Whether `fd` is this process's controlling terminal (/dev/tty itself
// cannot be compared: it stats as /dev/tty, not as the terminal behind it).
bool isControllingTerminal(int fd) { return ::isatty(fd) == 1 && ::tcgetsid(fd) == ::getsid(0); }

bool rowsDiffer(const LedFrame& a, const LedFrame& b, int line)
{
    for (int row = 2 * line; row < std::min(2 * line + 2, matrixRows); ++row) {
        for (int column = 0; column < matrixColumns; ++column) {
            if (a.at(column, row) != b.at(column, row))
                return true;
        }
    }
    return false;
}

} // namespace

bool TerminalFace::open(const char* colorTerm, const char* term, std::string& error)
{
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
        error = "the terminal cannot draw in colour (TERM is unset or dumb)";
        return false;
    }
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error = std::string("no terminal to draw on (/dev/tty: ") + std::strerror(errno) + ")";
        return false;
    }
    // From the background, changing the terminal's modes would stop the process.
    if (::tcgetpgrp(fd_) != ::getpgrp() || ::tcgetattr(fd_, &saved_) != 0) {
        error = "the terminal face needs to run in the terminal's foreground";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    modesSaved_ = true;
    handle(SIGWINCH, onResize, &previousWinch);
    handle(SIGTSTP, onSuspend, &previousStop);
    takesLog_ = isControllingTerminal(STDOUT_FILENO);
    colours_ = terminalColoursFrom(colorTerm);
    takeOver();
    return true;
}

void TerminalFace::takeOver()
{
    termios quiet = saved_;
    // Keys typed while the face shows must not be echoed onto it; Ctrl+C still stops.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    ::tcsetattr(fd_, TCSANOW, &quiet);
    // The alternate screen keeps the user's own screen to give back; no cursor, no wrapping.
    pending_ += "\x1b[?1049h\x1b[?25l\x1b[?7l";
    layOut();
    flush();
}

void TerminalFace::giveBack()
{
    if (!gone_) {
        pending_ += "\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[?1049l";
        // A terminal that has stopped reading gets a second to take the rest.
        const auto deadline = LiveShow::Clock::now() + std::chrono::seconds(1);
        flush();
        while (!pending_.empty() && !gone_ && LiveShow::Clock::now() < deadline) {
            pollfd writable{fd_, POLLOUT, 0};
            ::poll(&writable, 1, 100);
            flush();
        }
        pending_.clear();
    }
    ::tcsetattr(fd_, TCSANOW, &saved_);
}

// Ctrl+Z: the terminal given back while the emulator is stopped, taken again when it goes on.
void TerminalFace::suspend()
{
    giveBack();
    struct sigaction ours {};
    sigaction(SIGTSTP, &previousStop, &ours);
    ::raise(SIGTSTP);
    // Here again after SIGCONT (fg, bg or kill -CONT).
    sigaction(SIGTSTP, &ours, nullptr);
    takeOver();
    show_.markStale();
}

void TerminalFace::layOut()
{
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    }
    faceTop_ = rows_ >= faceLines + 2 ? 2 : 1;
    faceLeft_ = columns_ > matrixColumns ? (columns_ - matrixColumns) / 2 + 1 : 1;
    logTop_ = takesLog_ && faceTop_ + faceLines + 1 < rows_ ? faceTop_ + faceLines + 1 : 0;
    pending_ += "\x1b[0m\x1b[r\x1b[2J";
    if (logTop_ != 0) {
        pending_ += "\x1b[" + std::to_string(logTop_) + ";" + std::to_string(rows_) + "r";
        const auto room = static_cast<std::size_t>(rows_ - logTop_ + 1);
        const auto first = recentLog_.size() > room ? recentLog_.size() - room : 0;
        for (std::size_t i = first; i < recentLog_.size(); ++i)
            showLogLine(recentLog_[i]);
    }
    anyShown_ = false;
}

void TerminalFace::showLogLine(const std::string& line)
{
    if (logTop_ == 0)
        return;
    // At the foot of the scrolling region a line feed scrolls the log alone.
    pending_ += cursorTo(rows_, 1) + "\n" + fitted(line, columns_ - 1);
}

void TerminalFace::addLogLine(const std::string& line)
{
    recentLog_.push_back(line);
    if (recentLog_.size() > keptLogLines)
        recentLog_.pop_front();
    if (pending_.size() > maxPending) {
        ++droppedLines_;
        return;
    }
    if (droppedLines_ != 0) {
        // Appended: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary at -O3.
        std::string notice = "(";
        notice += std::to_string(droppedLines_);
        notice += " log lines not shown: the terminal was slow)";
        showLogLine(notice);
        droppedLines_ = 0;
    }
    showLogLine(line);
}

void TerminalFace::drawFace(const LedFrame& frame, bool whole)
{
    const int width = std::min(columns_, matrixColumns);
    for (int line = 0; line < faceLines && faceTop_ + line <= rows_; ++line) {
        if (whole || rowsDiffer(frame, shown_, line))
            pending_ += cursorTo(faceTop_ + line, faceLeft_) + faceLine(frame, line, 0, width, colours_);
    }
}

void TerminalFace::flush()
{
    while (!pending_.empty() && !gone_) {
        const ssize_t written = ::write(fd_, pending_.data(), pending_.size());
        if (written > 0) {
            pending_.erase(0, static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // EIO: the terminal hung up.
            gone_ = true;
            pending_.clear();
        }
    }
}

int TerminalFace::timeoutMs(int longest) const
{
    // While output waits, the terminal's readiness to take it wakes the loop.
    return pending_.empty() ? show_.timeoutMs(longest) : longest;
}

bool TerminalFace::tend(const SignMemory& memory, bool hungUp)
{
    if (hungUp)
        gone_ = true;
    if (gone_)
        return false;
    if (suspending != 0) {
        suspending = 0;
        suspend();
    }
    if (resized != 0) {
        resized = 0;
        layOut();
        show_.markStale();
    }
    flush();
    const auto now = LiveShow::Clock::now();
    // A picture only once the last went out: those in between are dropped.
    if (pending_.empty() && show_.due(now)) {
        const LedFrame frame = show_.frame(memory, now);
        if (!anyShown_ || frame != shown_) {
            drawFace(frame, !anyShown_);
            shown_ = frame;
            anyShown_ = true;
            flush();
        }
    }
    return !gone_;
}

void TerminalFace::close()
{
    if (fd_ < 0)
        return;
    if (modesSaved_)
        giveBack();
    sigaction(SIGWINCH, &previousWinch, nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
    ::close(fd_);
    fd_ = -1;
}

} // namespace signemu
