/*
 * Runs a program as a child whose standard output and error go to pipes, with a merged environment
 * and a deadline, then collects what it wrote and how it ended. The constructor forks and execs;
 * wait reads both pipes until both close or the deadline passes, then reaps the child; the
 * destructor kills and reaps a child that was never waited for. runProcess is a constructor call
 * followed by wait.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

Process::Process(const ProcessOptions& options)
{
    int outFds[2];
    int errFds[2];
    // Close-on-exec keeps the pipe ends out of the program; dup2 clears the flag on its copies, so
    // only descriptors 1 and 2 survive execve.
    if (pipe2(outFds, O_CLOEXEC) != 0 || pipe2(errFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    deadline_ = std::chrono::steady_clock::now() + options.timeout;

    // An inherited variable named in the options is dropped here and added back below only when it
    // has a value, so a null value removes it, as DISPLAY is removed for a run with no display.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (options.environment.count(name) == 0) {
            environment.push_back(text);
        }
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    std::vector<char*> argv;
    for (const auto& argument : options.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // envp points into the strings of environment, which must stay unchanged until execve.
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // argv and envp are built before the fork, so the child only calls dup2, setpgid, chdir and
    // execve before running the program.
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        dup2(outFds[1], STDOUT_FILENO);
        dup2(errFds[1], STDERR_FILENO);
        // A new process group, so a test's signal reaches only this run.
        setpgid(0, 0);
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
            // 126 for a failed chdir and 127 for a failed execve tell the two failures apart in
            // exitStatus.
            _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Here too, so the group is there for a signal to it as soon as this returns.
    setpgid(pid_, pid_);
    close(outFds[1]);
    close(errFds[1]);
    outPipe_ = outFds[0];
    errPipe_ = errFds[0];
}

Process::~Process()
{
    // Killed and reaped so that a test ending early leaves no running program or zombie behind.
    if (!waited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outPipe_ >= 0) {
        close(outPipe_);
    }
    if (errPipe_ >= 0) {
        close(errPipe_);
    }
}

// Sent to the child's pid alone, not to its group.
void Process::sendSignal(int signalNumber) const { kill(pid_, signalNumber); }

ProcessResult Process::wait()
{
    ProcessResult result;
    bool outOpen = true;
    bool errOpen = true;
    // Reading both pipes as they fill keeps the child from blocking on a full pipe while the test
    // waits.
    while (outOpen || errOpen) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // After the kill, wait4 below still reaps the child, and the output read so far is
            // kept.
            result.timedOut = true;
            kill(pid_, SIGKILL);
            break;
        }
        // A descriptor of -1 makes poll skip a pipe that has already closed.
        pollfd fds[2] = {{outOpen ? outPipe_ : -1, POLLIN, 0}, {errOpen ? errPipe_ : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char buffer[4096];
        for (int index = 0; index < 2; ++index) {
            if (fds[index].revents == 0) {
                continue;
            }
            const ssize_t count = read(fds[index].fd, buffer, sizeof buffer);
            std::string& target = index == 0 ? result.out : result.err;
            bool& open = index == 0 ? outOpen : errOpen;
            // End of file, or a failed read, after POLLHUP or POLLIN marks that pipe as closed.
            if (count > 0) {
                target.append(buffer, static_cast<std::size_t>(count));
            } else {
                open = false;
            }
        }
    }
    int status = 0;
    rusage usage{};
    // Blocks until the child has ended; the usage data gives its peak resident size.
    wait4(pid_, &status, 0, &usage);
    waited_ = true;
    result.peakResidentKb = usage.ru_maxrss;
    // Only one of exitStatus and termSignal is set, depending on how the child ended.
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.termSignal = WTERMSIG(status);
    }
    return result;
}

ProcessResult runProcess(const ProcessOptions& options)
{
    Process process(options);
    return process.wait();
}

} // namespace test_support
