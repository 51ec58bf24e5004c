#pragma once

// A tmux server of the test's own (its socket in the test's folder) with one
// pane running a shell command, so a test sees the terminal as a user does:
// capture-pane gives the screen, with or without its colours.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "emulator_process.h"

namespace signemu::testing {

// Single-quoted for sh: one literal word whatever it holds.
inline std::string shellWord(const std::string& text)
{
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Runs a command, returns its standard output.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

class TmuxSession {
public:
    TmuxSession(const TempFolder& folder, int columns, int rows, const std::string& command)
        : tmux_("tmux -S " + shellWord(folder / "tmux.sock") + " -f /dev/null")
    {
        started_ = std::system((tmux_ + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows)
                       + " " + shellWord(command))
                                   .c_str())
            == 0;
    }
    ~TmuxSession() { run("kill-server 2>/dev/null"); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    std::string run(const std::string& arguments) const { return commandOutput(tmux_ + " " + arguments); }
    // The screen as text; with `colours`, with the escape sequences of its colours.
    std::string screen(bool colours = false) const { return run(colours ? "capture-pane -p -e" : "capture-pane -p"); }
    std::string format(const std::string& text) const { return run("display-message -p " + shellWord(text)); }

    // Waits until `holds(screen)` is true; false after `limit`.
    template <typename Test>
    bool waitForScreen(Test holds, bool colours = false, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (holds(screen(colours)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::string tmux_;
    bool started_ = false;
};

} // namespace signemu::testing
