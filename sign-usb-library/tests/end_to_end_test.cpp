// The real program with the real library in one folder, against the emulated sign.
#include "sign_frames.h"
#include "usb_test_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// exitStatus also stays -1 for a child killed at the deadline or ended by a signal; 126 and 127
// are the child's own codes for a failed open or exec.
struct Finished {
    int exitStatus = -1; // -1: did not exit normally
    std::string output;
    std::string errors;
};

// Whole file as bytes; empty when the file was never created.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with no input; a run that does not end in time is killed.
Finished runProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
    const std::string& runtimeDir = {})
{
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Both files are truncated by each run, so one folder serves run after run.
    const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";

    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failure to set up the streams ends the child with 126 before exec, distinct from the
        // program's own 0 and 1.
        if (in < 0 || o < 0 || e < 0)
            _exit(126);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        // Only in the child: the emulated bus's threads here read the environment.
        if (!runtimeDir.empty())
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
#ifdef BETABRITE_ASAN_RUNTIME
        // The library is instrumented and the program is not: its runtime must load first.
        std::string preload = BETABRITE_ASAN_RUNTIME;
        // The runtime goes first, and any preload already in the environment follows it.
        if (const char* old = getenv("LD_PRELOAD"))
            preload += std::string(":") + old;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // The runtime's dlopen wrapper hides the program's $ORIGIN run path from the loader.
        setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
#endif
        // execv takes the path as given, with no PATH search; 127 marks an exec that failed.
        execv(argv[0], argv.data());
        _exit(127);
    }
    Finished finished;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    // Polls every 20 ms for up to 30 s; WNOHANG keeps the parent free to give up.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running at the deadline: killed and reaped, with a note put before its stderr, so
    // tests expecting empty errors fail and show why.
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        finished.errors = "(killed: the program did not finish within 30 s)\n";
    } else if (WIFEXITED(status)) {
        finished.exitStatus = WEXITSTATUS(status);
    }
    finished.output = slurp(out);
    finished.errors += slurp(err);
    return finished;
}

class EndToEnd : public UsbTest {
protected:
    void SetUp() override
    {
        UsbTest::SetUp();
        clearSignSettings(); // the program runs with the library's own pauses
        char pattern[] = "/tmp/marqueon-e2e-XXXXXX";
        // mkdtemp fills in the XXXXXX in place and creates the folder with that name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The program looks for the library in its own folder.
        fs::copy_file(MARQUEON_EXECUTABLE_PATH, folder_ / "marqueon");
        fs::copy_file(BETABRITE_LIBRARY_PATH, folder_ / "libbetabriteusb.so");
    }
    void TearDown() override
    {
        fs::remove_all(folder_);
        UsbTest::TearDown();
    }

    Finished run(const std::vector<std::string>& arguments, const std::string& runtimeDir = {})
    {
        return runProgram(folder_ / "marqueon", arguments, folder_, runtimeDir);
    }

    fs::path folder_;
};

// Concatenates a then b: the two frames in the order the sign must receive them.
Bytes joined(const Bytes& a, const Bytes& b)
{
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

struct Message {
    std::string name;
    std::vector<std::string> arguments;
    std::string text; // as the sign should receive it
    friend void PrintTo(const Message& c, std::ostream* out) { *out << c.name; }
};

class ProgramRun : public EndToEnd, public testing::WithParamInterface<Message> {};

TEST_P(ProgramRun, ExactlyTheTwoFramesReachTheSign)
{
    mock::Sign& sign = bus_.attach();

    Finished finished = run(GetParam().arguments);

    EXPECT_EQ(finished.exitStatus, 0) << finished.output << finished.errors;
    EXPECT_EQ(finished.errors, "");
    // The bytes to 0x02 must be exactly the memory configuration followed by the text frame, with
    // nothing before, between or after.
    EXPECT_EQ(sign.bytesTo(0x02), joined(frames::memoryConfiguration(), frames::text(GetParam().text)));
    EXPECT_FALSE(sign.interfaceClaimed()) << "the program left the sign claimed";
}

INSTANTIATE_TEST_SUITE_P(Messages, ProgramRun,
    testing::Values(Message{"OneWord", {"HELLO"}, "HELLO"}, Message{"SeveralWords", {"HELLO", "WORLD"}, "HELLO WORLD"},
        // 24 bytes of frame around 40 of message: exactly one full packet.
        Message{"FillsOnePacket", {std::string(40, 'P')}, std::string(40, 'P')}),
    [](const auto& info) { return info.param.name; });

TEST_F(EndToEnd, AFullPacketFrameIsEndedByAnEmptyPacket)
{
    mock::Sign& sign = bus_.attach();
    // Checked first so the test's premise holds: 40 message bytes plus 24 of framing fill 64.
    ASSERT_EQ(frames::text(std::string(40, 'P')).size(), 64u);

    Finished finished = run({std::string(40, 'P')});

    ASSERT_EQ(finished.exitStatus, 0) << finished.output << finished.errors;
    std::vector<std::size_t> sizes;
    for (const auto& packet : sign.packets())
        sizes.push_back(packet.bytes.size());
    // 24 for the memory configuration, 64 for the full text packet, then a zero-length packet
    // because the last one was full.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{24, 64, 0}));
}

TEST_F(EndToEnd, WithoutASignTheProgramSaysWhyAndEndsWithItsStatus)
{
    // Nothing is attached to the bus here, so the open must fail and the program end with 1.
    Finished finished = run({"NOBODY", "LISTENS"});

    EXPECT_EQ(finished.exitStatus, 1) << finished.output << finished.errors;
    EXPECT_EQ(finished.errors,
        "betabriteusb: no sign attached (no USB device 8765:1234 found)\n"
        "marqueon: the message did not reach the sign: the link did not open\n");
    EXPECT_NE(finished.output.find("There was a problem opening the USB connection"), std::string::npos);
}

// No sign on the bus, but an emulated sign listening at its default socket:
// the line says how to send there.
TEST_F(EndToEnd, WithoutASignButAnEmulatedOneListeningTheLineSaysHowToSendThere)
{
    // With XDG_RUNTIME_DIR set to the folder by run, this is the path the library is expected to
    // report.
    const fs::path socketPath = folder_ / "sign-emulator.sock";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a too-long path to fit sun_path and always terminates it.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing accepts on it; it only has to exist and listen during the run.
    ASSERT_EQ(listen(listener, 4), 0);

    Finished finished = run({"ELSEWHERE"}, folder_.string());
    close(listener);

    EXPECT_EQ(finished.exitStatus, 1) << finished.output << finished.errors;
    EXPECT_EQ(finished.errors,
        "betabriteusb: no sign attached (no USB device 8765:1234 found); an emulated sign is listening at "
            + socketPath.string() + ": to send there, set BETABRITE_SIGN_SOCKET=" + socketPath.string()
            + "\nmarqueon: the message did not reach the sign: the link did not open\n");
}

// The write's result is honest, and so is the program's exit status.
TEST_F(EndToEnd, ASignUnpluggedMidRunEndsTheRunWithStatusOne)
{
    mock::Sign& sign = bus_.attach();
    // 24 bytes of memory configuration plus 6 of the text frame make 30, matching "6 of" in the
    // error and the expected bytes below.
    sign.unplugAfter(30); // the whole first frame and a little of the second

    Finished finished = run({"UNPLUGGED"});

    EXPECT_EQ(finished.exitStatus, 1) << finished.errors;
    EXPECT_NE(finished.errors.find("unplugged during a write (6 of"), std::string::npos) << finished.errors;
    // The program's report goes on to its closing line even after the failed write.
    EXPECT_NE(finished.output.find("Close USBBulk Device\n"), std::string::npos) << "the report runs to its end";
    Bytes expected = frames::memoryConfiguration();
    Bytes text = frames::text("UNPLUGGED");
    // Only the first 6 bytes of the text frame got through before the unplug.
    expected.insert(expected.end(), text.begin(), text.begin() + 6);
    EXPECT_EQ(sign.bytesTo(0x02), expected);
}

TEST_F(EndToEnd, ASignSilentAtFirstIsResetAndTheRunSucceeds)
{
    mock::Sign& sign = bus_.attach();
    sign.silentUntilReset();
    // Set in the test process; the forked child inherits it, and 500 ms is what the expected
    // message quotes.
    setenv("BETABRITE_SIGN_TIMEOUT_MS", "500", 1);

    Finished finished = run({"AGAIN"});

    EXPECT_EQ(finished.exitStatus, 0) << finished.output << finished.errors;
    // 0 of 24 bytes: the first frame is the 24-byte memory configuration, none of which was taken
    // before the reset.
    EXPECT_EQ(finished.errors,
        "betabriteusb: the sign did not take the first frame within 500 ms (0 of 24 bytes sent); resetting it\n"
        "betabriteusb: the sign at /dev/bus/usb/001/011 was reset; sending the frame once more\n");
    EXPECT_EQ(sign.resets(), 1);
    // The frame sent again after the reset appears once, since the first try delivered none of it.
    EXPECT_EQ(sign.bytesTo(0x02), joined(frames::memoryConfiguration(), frames::text("AGAIN")));
}

} // namespace
