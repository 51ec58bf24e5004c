#pragma once

// Runs the real sign-emulator program for a test: its own temp folder, its
// output captured to a file, and bounded waits so a test can never hang.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace signemu::testing {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/sign-emulator-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ChildProcess {
public:
    // `environment` entries "NAME=value" are set, "NAME" alone is unset. Standard
    // input is /dev/null, standard output and error go to `output_path` (standard
    // error to `errorPath` instead when one is given).
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputPath,
        const std::vector<std::string>& environment = {}, const std::string& errorPath = "")
        : outputPath_(outputPath)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, STDIN_FILENO);
            const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            const int err = errorPath.empty() ? out : ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            for (const auto& entry : environment) {
                const auto equals = entry.find('=');
                if (equals == std::string::npos) {
                    ::unsetenv(entry.c_str());
                } else {
                    ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
                }
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ~ChildProcess()
    {
        if (pid_ > 0 && !exitStatus_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    std::string output() const { return readFile(outputPath_); }

    // Waits until the program has printed its socket line; false if it never does.
    bool waitUntilListening(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (output().find("sign-emulator ready") != std::string::npos)
                return true;
            if (waitForExit(std::chrono::milliseconds(20)))
                return false;
        }
        return false;
    }

    // The exit status, or nullopt if still running after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        if (exitStatus_)
            return exitStatus_;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exitStatus_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

private:
    std::string outputPath_;
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

// The sign-emulator program built alongside the tests.
class EmulatorProcess : public ChildProcess {
public:
    EmulatorProcess(const std::vector<std::string>& arguments, const std::string& outputPath,
        const std::vector<std::string>& environment = {}, const std::string& errorPath = "")
        : ChildProcess(SIGN_EMULATOR_PATH, arguments, outputPath, environment, errorPath)
    {
    }
};

// Connects to the emulator's socket, sends `bytes` and closes; false if it cannot connect.
inline bool sendToSign(const std::string& socketPath, const std::string& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // No SIGPIPE: a sign that drops the connection must not kill the sender.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return sent == bytes.size();
}

} // namespace signemu::testing
