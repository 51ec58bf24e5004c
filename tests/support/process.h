#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
    int exitStatus = -1; // when it exited
    int termSignal = 0;  // when a signal killed it
    bool timedOut = false;
    long peakResidentKb = 0; // the most memory it held at once (getrusage's ru_maxrss)
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::vector<std::string> arguments;                            // arguments[0] is the program path
    std::map<std::string, std::optional<std::string>> environment; // nullopt removes a variable
    std::string workingDirectory;                                  // empty: the test's own
    std::chrono::milliseconds timeout{20000};
};

// A started child with its output captured through pipes.
class Process {
public:
    explicit Process(const ProcessOptions& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }
    void sendSignal(int signalNumber) const;
    // Reads its output until it ends (or the timeout kills it).
    ProcessResult wait();

private:
    int pid_ = -1;
    int outPipe_ = -1;
    int errPipe_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    bool waited_ = false;
};

ProcessResult runProcess(const ProcessOptions& options);

} // namespace test_support
