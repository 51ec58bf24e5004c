// The emulated sign's way in: frames go over a Unix stream socket unchanged.
#include "sign_frames.h"
#include "sign_library.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

int listenAt(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) {
        return -1;
    }
    return fd;
}

// Reads every connection until the client closes it; one entry per connection.
class Listener {
public:
    explicit Listener(const std::string& path, bool hangUpAtOnce = false) : fd_(listenAt(path))
    {
        if (fd_ < 0)
            return;
        thread_ = std::thread([this, hangUpAtOnce] {
            int client = accept(fd_, nullptr, nullptr);
            if (client < 0)
                return;
            Bytes received;
            unsigned char buffer[512];
            ssize_t n;
            while (!hangUpAtOnce && (n = read(client, buffer, sizeof(buffer))) > 0) {
                received.insert(received.end(), buffer, buffer + n);
            }
            close(client);
            sessions_.push_back(received);
        });
    }
    ~Listener()
    {
        if (fd_ >= 0)
            shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    bool listening() const { return fd_ >= 0; }
    // Waits for the session to end, then returns what each connection carried.
    std::vector<Bytes> sessions()
    {
        if (thread_.joinable())
            thread_.join();
        return sessions_;
    }

private:
    int fd_;
    std::thread thread_;
    std::vector<Bytes> sessions_;
};

class SocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/betabrite-socket-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/sign";
        setenv("BETABRITE_SIGN_SOCKET", path_.c_str(), 1);
    }
    void TearDown() override
    {
        library_.close();
        unsetenv("BETABRITE_SIGN_SOCKET");
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }

    SignLibrary library_;
    std::string dir_;
    std::string path_;
};

TEST_F(SocketTest, FramesArriveUnchangedInOneSession)
{
    Listener listener(path_);
    ASSERT_TRUE(listener.listening());
    Bytes first = frames::memoryConfiguration();
    Bytes second = frames::textOfLength(128); // a whole number of USB packets adds nothing here

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(first), 24.0f);
    EXPECT_EQ(library_.write(second), 128.0f);
    EXPECT_EQ(library_.write(nullptr, 5), 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_EQ(library_.close(), 0.0f);
    EXPECT_EQ(output.text(), "");

    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(listener.sessions(), std::vector<Bytes>{expected});
}

struct Refusal {
    std::string name;
    std::string socketPath; // relative to the test's folder unless absolute-looking
    std::string reason;
    friend void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }
};

class SocketRefused : public SocketTest, public testing::WithParamInterface<Refusal> {};

TEST_P(SocketRefused, OpenGivesZeroAndOneReason)
{
    std::string target = GetParam().socketPath.empty() ? path_ : GetParam().socketPath;
    setenv("BETABRITE_SIGN_SOCKET", target.c_str(), 1);

    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    EXPECT_EQ(library_.write(frames::memoryConfiguration()), 0.0f);
    EXPECT_EQ(library_.close(), 0.0f);
    std::string text = output.text();
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    for (char c : text.substr(0, text.size() - 1))
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "raw control byte in: " << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketRefused,
    testing::Values(Refusal{"NothingListening", "", "No such file or directory (is the sign emulator running?)"},
        Refusal{"PathTooLong", "/tmp/" + std::string(200, 'x'), "too long"},
        Refusal{"NotASocket", "/dev/null", "cannot connect to the emulated sign at /dev/null"},
        // The program works in its own folder, so a relative path would name another place.
        Refusal{"RelativePath", "rel.sock",
            "betabriteusb: BETABRITE_SIGN_SOCKET must be an absolute path (starting with /), not 'rel.sock'\n"},
        Refusal{"RelativeToHere", "./sign", "must be an absolute path"},
        // Control bytes in the path reach standard error escaped, never raw.
        Refusal{"PathWithControlBytes", "/tmp/no-such-\x1b[2J\x9b-\\",
            "cannot connect to the emulated sign at /tmp/no-such-\\x1B[2J\\x9B-\\\\: "},
        Refusal{"RelativeWithControlBytes", "\x1b]0;x\x07", "not '\\x1B]0;x\\x07'"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SocketTest, AnEmulatorThatHangsUpCannotKillTheProgram)
{
    Listener listener(path_, /*hangUpAtOnce=*/true);
    ASSERT_TRUE(listener.listening());
    ASSERT_EQ(library_.open(), 1.0f);
    listener.sessions(); // the peer is gone now

    StderrCapture output;
    // Without MSG_NOSIGNAL this would end the test run with SIGPIPE.
    EXPECT_EQ(library_.write(frames::textOfLength(100)), 0.0f);
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_NE(output.text().find("stopped taking data"), std::string::npos) << output.text();
}

// A peer that stops reading takes part of a large frame into its buffers;
// part of a frame is no frame, so the write must not count as sent.
TEST_F(SocketTest, AFrameTheEmulatorTakesOnlyPartOfIsNotSent)
{
    const int listener = listenAt(path_); // never accepts, never reads
    ASSERT_GE(listener, 0);
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "300", 1);
    ASSERT_EQ(library_.open(), 1.0f);
    unsetenv("BETABRITE_SIGN_TIMEOUT_MS");

    StderrCapture output;
    EXPECT_EQ(library_.write(frames::textOfLength(4 << 20)), 0.0f);
    EXPECT_NE(output.text().find("did not take the data within 300 ms"), std::string::npos) << output.text();
    library_.close();
    close(listener);
}

TEST_F(SocketTest, AListenerOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel records the listener's credentials when it starts listening.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        int fd = listenAt(path_);
        char ok = fd >= 0 ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(4);
        int client = accept(fd, nullptr, nullptr);
        char byte;
        while (client >= 0 && read(client, &byte, 1) > 0) {}
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');

    StderrCapture output;
    EXPECT_EQ(library_.open(), 0.0f);
    std::string text = output.text();
    EXPECT_NE(text.find("refusing the emulated sign"), std::string::npos) << text;
    EXPECT_NE(text.find("uid 65534"), std::string::npos) << text;

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child); // our side hung up, so the child ends
    EXPECT_TRUE(WIFEXITED(status));
}

// A socket we may not open is no sign that the emulator is down: the line
// says whose it is instead of asking whether the emulator runs.
TEST_F(SocketTest, ASocketOfAnotherUserIsNamedAsSuch)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to try the socket as another user";
    int err[2];
    ASSERT_EQ(pipe(err), 0);

    // The child is forked before the listener's thread starts: a child of a
    // threaded process may find a lock held for ever (the allocator's, the
    // sanitizer's). It waits until the socket is there and owner-only.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dup2(err[1], STDERR_FILENO) < 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        struct stat info {};
        for (int tries = 0; stat(path_.c_str(), &info) != 0 || (info.st_mode & 0777) != 0600; ++tries) {
            if (tries > 2000)
                _exit(5);
            usleep(5000);
        }
        _exit(library_.open() == 0.0f ? 0 : 4);
    }
    Listener listener(path_);
    ASSERT_TRUE(listener.listening());
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    close(err[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(err[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(text.find("Permission denied (owned by another user, uid 0;"), std::string::npos) << text;
    EXPECT_EQ(text.find("is the sign emulator running"), std::string::npos) << text;
    // The listener waits for one connection and its end.
    EXPECT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.close(), 1.0f);
}

} // namespace
