#pragma once

// A tmux server of the test's own (its socket in the test's folder) with one
// pane running a shell command, so a test sees the terminal as a user does:
// capture-pane gives the screen, with or without its colours.
//
// Nothing started here outlives the test: the server is the test's own child
// (not a daemon), killed with it however the test ends, and on the way out the
// pane's programs are asked to end, then killed, before the server goes.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

// The processes of session `session` (the pids whose session id it is).
inline std::vector<pid_t> sessionMembers(pid_t session)
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        const std::string stat = pid > 0 ? readFile("/proc/" + std::to_string(pid) + "/stat") : "";
        // After the name: state, parent, group, session.
        const auto close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        int group = 0;
        int sid = 0;
        if (close != std::string::npos
            && std::sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group, &sid) == 4
            && sid == session && state != 'Z')
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

// Whether `pid` still runs (a zombie has ended; it waits only for its parent).
inline bool running(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 3, ") Z") != 0;
}

// Sends `signal` to every process of `session` and waits until none is left; false after `limit`.
inline bool endSession(pid_t session, int signal, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto members = sessionMembers(session);
        if (members.empty())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        for (const pid_t pid : members)
            ::kill(pid, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class TmuxSession {
public:
    TmuxSession(const TempFolder& folder, int columns, int rows, const std::string& command)
        : socket_(folder / "tmux.sock"), tmux_("tmux -S " + shellWord(socket_) + " -f /dev/null")
    {
        startServer();
        started_ = server_ > 0
            && std::system((tmux_ + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows)
                   + " " + shellWord(command))
                               .c_str())
                == 0;
        const std::string pane = started_ ? format("#{pane_pid}") : "";
        pane_ = pane.empty() ? -1 : std::atoi(pane.c_str());
    }
    ~TmuxSession()
    {
        // The pane's programs end first, while their terminal and shell are
        // still there, as a user would end them; what does not is killed.
        // (A program whose shell and terminal vanish as it exits meets a
        // hangup's SIGCONT in its exit path.)
        if (pane_ > 0) {
            auto programs = sessionMembers(pane_);
            std::erase(programs, pane_);
            for (const pid_t pid : programs)
                ::kill(pid, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (
                std::chrono::steady_clock::now() < deadline && std::any_of(programs.begin(), programs.end(), running))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run("kill-server 2>/dev/null");
        if (pane_ > 0)
            endSession(pane_, SIGKILL, std::chrono::seconds(10));
        stopServer();
    }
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

    // The pane's first process (its shell), the leader of the pane's session.
    pid_t panePid() const { return pane_; }
    pid_t serverPid() const { return server_; }

private:
    // The server in the foreground, a child that dies with the test.
    void startServer()
    {
        const pid_t parent = ::getpid();
        server_ = ::fork();
        if (server_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execlp("tmux", "tmux", "-D", "-S", socket_.c_str(), "-f", "/dev/null", nullptr);
            ::_exit(127);
        }
        // Only once its socket is there may a client speak: new-session would start a daemon of its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server_ > 0
            && (::access(socket_.c_str(), F_OK) != 0
                || std::system((tmux_ + " list-sessions >/dev/null 2>&1").c_str()) != 0)) {
            if (::waitpid(server_, nullptr, WNOHANG) == server_) {
                server_ = -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(server_, SIGKILL);
                ::waitpid(server_, nullptr, 0);
                server_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void stopServer()
    {
        if (server_ <= 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(server_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(server_, SIGKILL);
                ::waitpid(server_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        server_ = -1;
    }

    std::string socket_;
    std::string tmux_;
    bool started_ = false;
    pid_t server_ = -1;
    pid_t pane_ = -1;
};

} // namespace signemu::testing
