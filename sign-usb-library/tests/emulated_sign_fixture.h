// The real program with the real library, against the real emulated sign: each a process of
// its own, in a scratch folder of the test's.
#pragma once

#include "sign_library.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

std::string slurp(const std::filesystem::path& path);
std::size_t occurrences(const std::string& text, const std::string& part);

// Starts a program with its output in a file; a program still running at the end is killed.
class Process {
public:
    Process(std::vector<std::string> words, const std::filesystem::path& output);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status, or -1 when it did not end within the time (it is killed then).
    int wait(std::chrono::seconds limit);

private:
    pid_t pid_ = -1;
};

class EmulatedSign : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the emulator and waits until it says it listens.
    void startEmulator(std::vector<std::string> options = {});
    std::string emulatorLog() const { return slurp(folder_ / "emulator.log"); }
    bool waitForLog(const std::string& words, std::size_t count) const;
    // Where the emulator's TCP face (--tcp 0) listens, as socket://127.0.0.1:PORT; empty if it does not.
    std::string tcpLine() const;
    // Writes `bytes` to the emulator's own socket in one connection, as another sender would.
    bool sendToSign(const std::string& bytes) const;

    // Runs the real program with the real library from one folder; its exit status, its output in `log`.
    int runMarqueon(const std::vector<std::string>& words, std::string& log);
    // How long the last runMarqueon took, from start to exit.
    std::chrono::milliseconds lastRunTook() const { return lastRunTook_; }

    SignLibrary library_;
    std::filesystem::path folder_;
    std::string socket_;
    std::unique_ptr<Process> emulator_;

private:
    std::chrono::milliseconds lastRunTook_{0};
};
