// Our own Windows betabriteusb.dll beside the 64-bit marqueon.exe under Wine,
// against the emulated sign (the Linux build): over its TCP face on loopback
// and over a COM port that the Wine prefix maps to its pseudo-terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "file_content.h"
#include "line_peers.h"
#include "process.h"
#include "sign_settings.h"
#include "silent_server.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using test_support::contentOf;
using test_support::ProcessResult;

namespace {

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class WindowsSignLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(WINE_RUNS_FOLDER) / ("sign-library-" + testName());
        fs::remove_all(root_);
        fs::create_directories(root_ / "win");
        fs::copy_file(WINDOWS_EXECUTABLE, root_ / "win" / "marqueon.exe");
        fs::copy_file(WINDOWS_OWN_SIGN_LIBRARY, root_ / "win" / "betabriteusb.dll");
    }
    void TearDown() override
    {
        emulator_.reset();
        fs::remove(comPort());
        if (!HasFailure()) {
            fs::remove_all(root_);
        }
    }

    static std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }
    fs::path signSocket() const { return root_ / "sign.sock"; }
    fs::path signTerminal() const { return root_ / "sign-tty"; }
    // COM5 of the session's prefix: Wine opens what this link points to.
    static fs::path comPort() { return fs::path(wine_test::session().prefix) / "dosdevices" / "com5"; }
    std::string emulatorLog() const { return contentOf(root_ / "emulator.log"); }

    // The emulated sign, headless, on TCP (a free port on 127.0.0.1) and on a
    // pseudo-terminal set to 9600,8N1; back once it is ready. 8N1: the
    // pseudo-terminals of some kernels refuse 7-bit and parity formats, and
    // Wine hands that refusal on to SetCommState.
    void startEmulator(const std::vector<std::string>& options = {})
    {
        test_support::ProcessOptions start;
        start.arguments = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$LOG\" 2>&1", SIGN_EMULATOR, "--headless",
            "--socket", signSocket().string(), "--serial", signTerminal().string(), "--line-settings", "9600,8N1",
            "--tcp", "0", "--state-json", (root_ / "state.json").string()};
        start.arguments.insert(start.arguments.end(), options.begin(), options.end());
        start.environment["LOG"] = (root_ / "emulator.log").string();
        start.timeout = std::chrono::minutes(5);
        emulator_ = std::make_unique<test_support::Process>(start);
        ASSERT_TRUE(waitForLog("tcp port: ", 1)) << emulatorLog();
        const std::string log = emulatorLog();
        const std::size_t line = log.find("tcp port: ");
        const std::size_t colon = log.find(':', line + 10);
        tcpLine_ = "socket://127.0.0.1:" + log.substr(colon + 1, log.find('\n', colon) - colon - 1);
    }

    // Waits until the emulator has logged the words `count` times; false after 30 s.
    bool waitForLog(const std::string& words, std::size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (occurrences(emulatorLog(), words) < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void mapComPort() const
    {
        fs::remove(comPort());
        fs::create_symlink(signTerminal(), comPort());
    }

    // marqueon.exe Hello with our library and these settings, none inherited.
    ProcessResult runHello(const std::map<std::string, std::string>& settings) const
    {
        return test_support::runProcess(helloRun(settings));
    }
    test_support::ProcessOptions helloRun(const std::map<std::string, std::string>& settings) const
    {
        auto options = wine_test::wineRun(root_ / "win" / "marqueon.exe", {"Hello"});
        for (const auto& setting : betabrite::signSettings)
            options.environment[setting.name] = std::nullopt;
        for (const auto& [name, value] : settings) {
            options.environment[name] = value;
        }
        return options;
    }

    fs::path root_;
    std::unique_ptr<test_support::Process> emulator_;
    std::string tcpLine_; // socket://127.0.0.1:PORT of the emulator's TCP face
};

// Over TCP the sign gets both frames; the library waits out the sign's busy
// time after the memory configuration (its default 1000 ms against the
// sign's 300 ms, a margin no scheduling delay of the sign's reads nears), so
// nothing is lost.
TEST_F(WindowsSignLibrary, TcpCarriesBothFramesPacedPastTheBusySign)
{
    startEmulator({"--busy-after-config", "300"});
    const ProcessResult result = runHello({{"BETABRITE_SIGN_LINE", tcpLine_}});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("USB Connection Successful\n"), std::string::npos) << result.out;
    ASSERT_TRUE(waitForLog("5 bytes: Hello", 1)) << emulatorLog();
    EXPECT_NE(emulatorLog().find("memory configured: file A text 2000 bytes"), std::string::npos) << emulatorLog();
    EXPECT_EQ(occurrences(emulatorLog(), "lost"), 0U) << emulatorLog();
    EXPECT_NE(contentOf(root_ / "state.json").find("\"text\": \"Hello\""), std::string::npos);
}

// A host given by name is looked up (on a thread of the lookup's own, which holds the DLL until it
// ends) and then reached as by its address.
TEST_F(WindowsSignLibrary, TcpToAHostGivenByName)
{
    startEmulator();
    std::string byName = tcpLine_;
    byName.replace(byName.find("127.0.0.1"), 9, "localhost");
    const ProcessResult result = runHello(
        {{"BETABRITE_SIGN_LINE", byName}, {"BETABRITE_SIGN_SETTLE_MS", "0"}, {"BETABRITE_SIGN_GAP_MS", "0"}});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(waitForLog("5 bytes: Hello", 1)) << emulatorLog();
}

// The same sign with the settle time turned off: the text comes while the
// sign is busy and is lost. This is what the pause above prevents. (The sign
// stays busy far longer than the program takes between its two writes.)
TEST_F(WindowsSignLibrary, TcpWithoutTheSettleTimeLosesTheText)
{
    startEmulator({"--busy-after-config", "20000"});
    const ProcessResult result = runHello(
        {{"BETABRITE_SIGN_LINE", tcpLine_}, {"BETABRITE_SIGN_SETTLE_MS", "0"}, {"BETABRITE_SIGN_GAP_MS", "0"}});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    ASSERT_TRUE(waitForLog("busy after a memory configuration", 1)) << emulatorLog();
    EXPECT_EQ(occurrences(emulatorLog(), "Hello"), 0U) << emulatorLog();
}

// On COM5, mapped to the sign's pseudo-terminal, with each file read back:
// the sign holds what was written and both reads were answered.
TEST_F(WindowsSignLibrary, ComPortDeliversAndReadsBack)
{
    startEmulator();
    mapComPort();
    // In the device namespace, as ports from COM10 on must be named.
    const ProcessResult result = runHello({{"BETABRITE_SIGN_LINE", "\\\\.\\COM5"},
        {"BETABRITE_SIGN_LINE_SETTINGS", "9600,8N1"}, {"BETABRITE_SIGN_VERIFY", "1"}});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(waitForLog("read of text file A answered", 1)) << emulatorLog();
    const std::string log = emulatorLog();
    EXPECT_NE(log.find("memory configured: file A text 2000 bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("read of memory configuration answered"), std::string::npos) << log;
    EXPECT_NE(log.find("5 bytes: Hello"), std::string::npos) << log;
    EXPECT_NE(contentOf(root_ / "state.json").find("\"text\": \"Hello\""), std::string::npos);
}

// The port is left as it was found: the library sets COM5 to 4800 baud for its run and puts
// back the sign's 9600 when it closes, so the next program finds the port as it was.
TEST_F(WindowsSignLibrary, ComPortIsLeftAsItWasFound)
{
    startEmulator();
    mapComPort();
    const ProcessResult result
        = runHello({{"BETABRITE_SIGN_LINE", "COM5"}, {"BETABRITE_SIGN_LINE_SETTINGS", "4800,8N1"},
            {"BETABRITE_SIGN_SETTLE_MS", "0"}, {"BETABRITE_SIGN_GAP_MS", "0"}});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    ASSERT_TRUE(waitForLog("5 bytes: Hello", 1)) << emulatorLog();
    const int fd = ::open(signTerminal().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios after{};
    EXPECT_EQ(::tcgetattr(fd, &after), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&after), B9600);
}

// Behind a serial server that takes the line's settings over Telnet
// (rfc2217://): the settings reach it, and both frames come out of the Telnet
// stream unchanged.
TEST_F(WindowsSignLibrary, Rfc2217SetsTheLineAndCarriesBothFrames)
{
    ComPortServer telnet;
    TcpPeer server([&telnet](int connection) { telnet.serve(connection); });
    const ProcessResult result
        = runHello({{"BETABRITE_SIGN_LINE", "rfc2217://127.0.0.1:" + std::to_string(server.port())},
            {"BETABRITE_SIGN_LINE_SETTINGS", "19200,8N2"}, {"BETABRITE_SIGN_GAP_MS", "0"},
            {"BETABRITE_SIGN_SETTLE_MS", "0"}});
    server.join();

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(telnet.settings[1], std::string("\0\0\x4B\0", 4)) << "speed 19200";
    EXPECT_EQ(telnet.settings[2], "\x08") << "data size";
    EXPECT_EQ(telnet.settings[3], "\x01") << "parity none";
    EXPECT_EQ(telnet.settings[4], "\x02") << "two stop bits";
    const std::string nuls(5, '\0');
    EXPECT_EQ(telnet.data,
        nuls
            + "\x01Z00\x02"
              "E$AAU07D0FFFF\x04"
            + nuls
            + "\x01Z00\x02"
              "AA\x1B a\x1CZ40FFFFHello\x04");
}

// A serial server that talks for ever (IAC WILL ECHO, IAC DO TTYPE, again and again) and never
// confirms the line: the open still ends by the timeout, and says why.
TEST_F(WindowsSignLibrary, Rfc2217ServerThatTalksForeverCannotHoldTheOpen)
{
    TcpPeer server([](int connection) { serveNeverConfirming(connection, NeverConfirms::talksForever); });
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult result = runHello({{"BETABRITE_SIGN_LINE", address}, {"BETABRITE_SIGN_TIMEOUT_MS", "1000"}});
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(result.timedOut) << "still in the open after 90 s";
    // A program start under Wine takes seconds on a loaded machine. (A set-up that checked its
    // deadline only when it heard nothing ended, by chance, after 40 s or more.)
    EXPECT_LT(took, std::chrono::seconds(9));
    EXPECT_EQ(result.exitStatus, 1);
    const std::string reason = "betabriteusb: the serial server at " + address
        + " did not confirm the line settings 9600,7E1 within 1000 ms (does it speak RFC 2217? else use socket://)\n";
    EXPECT_EQ(result.err.substr(0, reason.size()), reason) << result.err;
}

// A name server that never answers: the test's own, in a network namespace of its own (see
// sign-usb-library/tests/name_server_namespace.cpp), where the program runs; Wine's resolver is
// the system's. The lookup ends with the open's timeout (the system's own gives up after 10 s).
TEST_F(WindowsSignLibrary, ANameServerThatNeverAnswersCannotHoldTheOpen)
{
    auto options
        = helloRun({{"BETABRITE_SIGN_LINE", "socket://sign.example.net:10001"}, {"BETABRITE_SIGN_TIMEOUT_MS", "1000"}});
    options.arguments.insert(options.arguments.begin(), {NAME_SERVER_NAMESPACE, root_.string(), "--"});
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult result = test_support::runProcess(options);
    const auto took = std::chrono::steady_clock::now() - started;
    if (result.exitStatus == 77) {
        GTEST_SKIP() << "no namespaces for a name server of the test's own here: " << result.err;
    }

    EXPECT_EQ(result.exitStatus, 1);
    const std::string reason = "betabriteusb: cannot find the host 'sign.example.net' of "
                               "socket://sign.example.net:10001: the name lookup did not finish within 1000 ms (is "
                               "a name server reachable? an IP address needs none)\n";
    EXPECT_EQ(result.err.substr(0, reason.size()), reason) << result.err;
    // A program start under Wine takes seconds on a loaded machine; the reason line is the sharper check.
    EXPECT_LT(took, std::chrono::seconds(9));
}

struct FailedLine {
    const char* name;
    std::map<std::string, std::string> settings; // "{port}" stands for the silent server's port
    const char* reason;                          // the library's first line on standard error
};

void PrintTo(const FailedLine& value, std::ostream* out) { *out << value.name; }

class WindowsSignLibraryFails : public WindowsSignLibrary, public testing::WithParamInterface<FailedLine> {};

// A line that cannot carry the frames: the run goes through all its steps,
// the library says why, and the program ends with status 1. (A link that did
// not open says it once; a write that failed, once per write.)
TEST_P(WindowsSignLibraryFails, SaysWhyAndEndsWithStatusOne)
{
    wine_test::SilentServer silent;
    std::map<std::string, std::string> settings = GetParam().settings;
    for (auto& [name, value] : settings) {
        if (value.ends_with("{port}")) {
            value.replace(value.size() - 6, 6, std::to_string(silent.port()));
        }
    }
    const ProcessResult result = runHello(settings);

    EXPECT_EQ(result.exitStatus, 1);
    const std::string firstLine = std::string("betabriteusb: ") + GetParam().reason + "\n";
    EXPECT_EQ(result.err.substr(0, firstLine.size()), firstLine) << result.err;
    EXPECT_NE(result.out.find("Close USBBulk Device\n"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsSignLibraryFails,
    testing::Values(FailedLine{"NoDeviceOnTheComPort", {{"BETABRITE_SIGN_LINE", "COM9"}},
                        "no serial device at COM9 (is it plugged in? Device Manager lists the ports under \"Ports "
                        "(COM & LPT)\")"},
        FailedLine{"NothingListens", {{"BETABRITE_SIGN_LINE", "socket://127.0.0.1:1"}},
            "the serial server at socket://127.0.0.1:1 refused the connection: nothing listens on port 1 (servers "
            "often use 10001, 3001 or 4001)"},
        FailedLine{"SignNeverAnswersTheReadBack",
            {{"BETABRITE_SIGN_LINE", "socket://127.0.0.1:{port}"}, {"BETABRITE_SIGN_VERIFY", "1"},
                {"BETABRITE_SIGN_TIMEOUT_MS", "300"}, {"BETABRITE_SIGN_SETTLE_MS", "0"}},
            "the sign did not answer the read-back of the memory configuration within 300 ms; delivery not "
            "confirmed"},
        // With no line asked for, the USB model: not this library's on Windows.
        FailedLine{"UsbIsTheMakersDll", {},
            "this betabriteusb.dll reaches USB signs on Linux only; on Windows the sign maker's betabriteusb.dll "
            "serves the USB model: put it beside marqueon.exe in place of this one. For a sign on a serial line or "
            "the network set BETABRITE_SIGN_LINE (COM3, \\\\.\\COM12, socket://HOST:PORT or rfc2217://HOST:PORT)"}),
    [](const auto& info) { return info.param.name; });

} // namespace
