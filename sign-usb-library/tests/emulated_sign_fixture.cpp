/*
 * Runs the sign emulator and the marqueon program as child processes inside a per-test folder
 * under /tmp, and reads what they log there. SetUp creates the folder and points the library at a
 * Unix socket in it with a 500 ms timeout, so startEmulator must come after it; startEmulator then
 * blocks until emulator.log says the emulator is ready. waitForLog, tcpLine and emulatorLog reread
 * the log from disk on every call. TearDown closes the library, sends SIGCONT to an emulator that
 * still has a pid, lets the Process destructor kill and reap it, then deletes the folder.
 */
#include "emulated_sign_fixture.h"

#include "sign_settings.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reads the whole file as bytes; a file not yet created yields an empty string, so a caller
// polling a log just sees no match.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Each search resumes one past the last match, so overlapping matches count: "aa" in "aaa"
    // gives 2.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

Process::Process(std::vector<std::string> words, const fs::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // argv[0] is taken as a path, with no PATH search; the char pointers stay valid because words
    // lives until the constructor returns.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Process::~Process()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Polls every 10 ms until the deadline; on timeout pid_ stays set, so the destructor still kills
// and reaps the child.
int Process::wait(std::chrono::seconds limit)
{
    auto deadline = Clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done != pid_)
        return -1;
    // Cleared once reaped, so the destructor does not signal a pid the system may have reused.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EmulatedSign::SetUp()
{
    char pattern[] = "/tmp/betabrite-emulated-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    socket_ = (folder_ / "sign.sock").string();
    unsetSignSettings();
    setenv("BETABRITE_SIGN_SOCKET", socket_.c_str(), 1);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "500", 1);
}

void EmulatedSign::TearDown()
{
    library_.close();
    if (emulator_ && emulator_->pid() > 0)
        kill(emulator_->pid(), SIGCONT);
    emulator_.reset();
    unsetSignSettings();
    fs::remove_all(folder_);
}

void EmulatedSign::startEmulator(std::vector<std::string> options)
{
    std::vector<std::string> words{SIGN_EMULATOR_PATH, "--headless", "--socket", socket_};
    words.insert(words.end(), options.begin(), options.end());
    emulator_ = std::make_unique<Process>(words, folder_ / "emulator.log");
    ASSERT_TRUE(waitForLog("sign-emulator ready", 1)) << emulatorLog();
}

// count is over the whole log, not just new lines: waiting for a second occurrence needs count 2.
// Gives up after 30 s.
bool EmulatedSign::waitForLog(const std::string& words, std::size_t count) const
{
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (occurrences(emulatorLog(), words) < count) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string EmulatedSign::tcpLine() const
{
    const std::string log = emulatorLog();
    const std::string said = "tcp port: 127.0.0.1:";
    const auto at = log.find(said);
    if (at == std::string::npos)
        return "";
    const auto from = at + said.size();
    // The port's digits; with --rfc2217 the line goes on with the face's settings.
    const auto end = log.find_first_not_of("0123456789", from);
    return "socket://127.0.0.1:" + log.substr(from, end - from);
}

bool EmulatedSign::sendToSign(const std::string& bytes) const
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.copy(address.sun_path, sizeof(address.sun_path) - 1);
    bool sent = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // Loops over partial writes; a write returning 0 or -1 stops with false. With empty bytes the
    // result is just whether the connection was made.
    for (std::size_t at = 0; sent && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        sent = n > 0;
        at += sent ? static_cast<std::size_t>(n) : 0;
    }
    if (fd >= 0)
        close(fd);
    return sent;
}

int EmulatedSign::runMarqueon(const std::vector<std::string>& words, std::string& log)
{
    if (!fs::exists(folder_ / "marqueon")) {
        fs::copy_file(MARQUEON_EXECUTABLE_PATH, folder_ / "marqueon");
        fs::copy_file(BETABRITE_LIBRARY_PATH, folder_ / "libbetabriteusb.so");
    }
    std::vector<std::string> argv{(folder_ / "marqueon").string()};
    argv.insert(argv.end(), words.begin(), words.end());
#ifdef BETABRITE_ASAN_RUNTIME
    // The library is instrumented and the program is not: its runtime must load first.
    setenv("LD_PRELOAD", BETABRITE_ASAN_RUNTIME, 1);
    setenv("LD_LIBRARY_PATH", folder_.c_str(), 1);
#endif
    const auto started = Clock::now();
    Process marqueon(argv, folder_ / "marqueon.log");
#ifdef BETABRITE_ASAN_RUNTIME
    // Set only around the spawn: the child inherits them, and they are gone before any later child
    // starts.
    unsetenv("LD_PRELOAD");
    unsetenv("LD_LIBRARY_PATH");
#endif
    const int status = marqueon.wait(std::chrono::seconds(30));
    // Measured from just before the spawn to when waitpid saw the exit, to within the 10 ms
    // polling step.
    lastRunTook_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    log = slurp(folder_ / "marqueon.log");
    return status;
}
