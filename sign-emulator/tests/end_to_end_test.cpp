// The real marqueon, with the real sign library beside it, reaching the
// emulated sign through BETABRITE_SIGN_SOCKET exactly as a user would.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulator_process.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::ChildProcess;
using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// File A of the state JSON.
nlohmann::json fileA(const std::string& json)
{
    const auto state = nlohmann::json::parse(json);
    for (const auto& file : state.at("files")) {
        if (file.at("label") == "A")
            return file;
    }
    return nullptr;
}

struct Run {
    std::string name;
    std::vector<std::string> arguments;
    std::string message; // empty: the built-in banner, whatever it says
};

std::ostream& operator<<(std::ostream& out, const Run& run) { return out << run.name; }

const std::vector<Run> runs = {
    {"message_from_the_command_line", {"Hello", "World"}, "Hello World"},
    {"banner_without_arguments", {}, ""},
};

class MarqueonToEmulator : public ::testing::TestWithParam<Run> {};

TEST_P(MarqueonToEmulator, SignHoldsTheMessageInFileA)
{
    TempFolder folder;
    // marqueon looks for the sign library in its own folder, as when installed.
    const std::string program = folder / "marqueon";
    std::filesystem::copy_file(MARQUEON_PATH, program);
    std::filesystem::copy_file(SIGN_LIBRARY_PATH, folder / "libbetabriteusb.so");

    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--state-json", json, "--exit-after", "1"}, folder / "sign.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();

    ChildProcess marqueon(program, GetParam().arguments, folder / "marqueon.txt",
        {"BETABRITE_SIGN_SOCKET=" + socket, "DISPLAY", "LD_LIBRARY_PATH"});
    EXPECT_EQ(marqueon.waitForExit(std::chrono::seconds(20)), 0) << marqueon.output();
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();

    const std::string state = readFile(json);
    const nlohmann::json file = fileA(state);
    ASSERT_FALSE(file.is_null()) << state;
    const nlohmann::json expected{
        {"type", "text"}, {"size", 2000}, {"position", "middle"}, {"mode", "a"}, {"colour", "#40FFFF"}};
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(file.at(key), value) << key << "\n" << state;
    const auto text = file.at("text").get<std::string>();
    if (GetParam().message.empty()) {
        EXPECT_GT(text.size(), 10u) << state;
    } else {
        EXPECT_EQ(text, GetParam().message) << state;
    }
    EXPECT_FALSE(contains(emulator.output(), "not understood")) << emulator.output();
    EXPECT_FALSE(contains(emulator.output(), "warning")) << emulator.output();
}

// The real marqueon and sign library reach the emulated sign as a serial
// device server with COM-port control, rfc2217://, and check each write by
// reading it back. The client's line is not the emulator's default, so a
// setting encoded wrongly on either side shows in what the sign says it took.
struct ComPortRun {
    std::string name;
    std::string signLine; // --line-settings; empty: the default 9600,7E1
    bool differs;
};

std::ostream& operator<<(std::ostream& out, const ComPortRun& run) { return out << run.name; }

class MarqueonOverRfc2217 : public ::testing::TestWithParam<ComPortRun> {};

TEST_P(MarqueonOverRfc2217, SetsTheLineAndDeliversTheMessage)
{
    TempFolder folder;
    const std::string program = folder / "marqueon";
    std::filesystem::copy_file(MARQUEON_PATH, program);
    std::filesystem::copy_file(SIGN_LIBRARY_PATH, folder / "libbetabriteusb.so");
    const std::string json = folder / "state.json";
    std::vector<std::string> arguments{"--headless", "--socket", folder / "sign.sock", "--state-json", json, "--tcp",
        "127.0.0.1:0", "--rfc2217", "--exit-after", "1"};
    if (!GetParam().signLine.empty())
        arguments.insert(arguments.end(), {"--line-settings", GetParam().signLine});
    EmulatorProcess emulator(arguments, folder / "sign.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    const std::string log = emulator.output();
    const auto at = log.find("tcp port: 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string port = std::to_string(std::stoi(log.substr(at + 20)));

    ChildProcess marqueon(program, {"Hello", "World"}, folder / "marqueon.txt",
        {"BETABRITE_SIGN_LINE=rfc2217://127.0.0.1:" + port, "BETABRITE_SIGN_LINE_SETTINGS=19200,8N2",
            "BETABRITE_SIGN_VERIFY=1", "BETABRITE_SIGN_SOCKET", "DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH"});
    EXPECT_EQ(marqueon.waitForExit(std::chrono::seconds(30)), 0) << marqueon.output();
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();

    const std::string output = emulator.output();
    EXPECT_TRUE(contains(output,
        "rfc2217: the client set the speed to 19200 baud\n"
        "rfc2217: the client set the data size to 8 bits\n"
        "rfc2217: the client set the parity to none\n"
        "rfc2217: the client set the stop size to 2 stop bit(s)\n"))
        << output;
    EXPECT_EQ(contains(output,
                  "rfc2217: settings differ: the client set 19200,8N2; this sign is set to 9600,7E1 (on a real line "
                  "its frames would arrive garbled)\n"),
        GetParam().differs)
        << output;
    EXPECT_FALSE(contains(output, "settings now match")) << output;
    EXPECT_TRUE(contains(output, "read of text file A answered")) << "the library verified nothing\n" << output;
    EXPECT_FALSE(contains(output, "stray")) << output;
    const nlohmann::json file = fileA(readFile(json));
    ASSERT_FALSE(file.is_null()) << readFile(json);
    EXPECT_EQ(file.at("text"), "Hello World");
}

INSTANTIATE_TEST_SUITE_P(Lines, MarqueonOverRfc2217,
    ::testing::Values(ComPortRun{"client_line_differs_from_the_signs", "", true},
        ComPortRun{"client_line_is_the_signs", "19200,8N2", false}),
    [](const auto& info) { return info.param.name; });

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

// A listener of the test's own that records every byte marqueon sends.
class RecordingSign {
public:
    explicit RecordingSign(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0;
    }
    ~RecordingSign() { ::close(fd_); }
    RecordingSign(const RecordingSign&) = delete;
    RecordingSign& operator=(const RecordingSign&) = delete;

    bool listening() const { return listening_; }

    // Everything one connection sends until it closes; nullopt if nobody comes.
    std::optional<std::string> record()
    {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) != 1)
            return std::nullopt;
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string received;
        char buffer[4096];
        for (ssize_t count; (count = ::read(peer, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(count));
        ::close(peer);
        return received;
    }

private:
    int fd_ = -1;
    bool listening_ = false;
};

// With standard output closed, the link's socket would be the first free
// descriptor, 1, and the report would go down the sign link between the
// frames. Only the two frames may reach the sign.
TEST(MarqueonToSocket, ClosedStandardOutputSendsOnlyTheFrames)
{
    TempFolder folder;
    const std::string program = folder / "marqueon";
    std::filesystem::copy_file(MARQUEON_PATH, program);
    std::filesystem::copy_file(SIGN_LIBRARY_PATH, folder / "libbetabriteusb.so");
    const std::string socket = folder / "sign.sock";
    RecordingSign sign(socket);
    ASSERT_TRUE(sign.listening());

    for (const std::string closing : {">&-", "<&- >&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closing);
        ChildProcess marqueon("/bin/sh", {"-c", "exec \"$0\" Hello " + closing, program}, folder / "marqueon.txt",
            {"BETABRITE_SIGN_SOCKET=" + socket, "DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH"});
        const auto received = sign.record();
        ASSERT_TRUE(received.has_value()) << "marqueon never connected";
        EXPECT_EQ(marqueon.waitForExit(std::chrono::seconds(20)), 0) << marqueon.output();
        const std::string memoryFrame = "\0\0\0\0\0\x01Z00\x02"
                                        "E$AAU07D0FFFF\x04"s;
        const std::string textFrame = "\0\0\0\0\0\x01Z00\x02"
                                      "AA\x1b a\x1c"
                                      "Z40FFFFHello\x04"s;
        EXPECT_EQ(hexOf(*received), hexOf(memoryFrame + textFrame));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MarqueonToEmulator, ::testing::ValuesIn(runs), [](const auto& info) { return info.param.name; });

// A message typed on a UTF-8 terminal: marqueon sends its bytes unchanged,
// and the emulated sign shows them as its own characters and says why.
TEST(Utf8Message, ShownAsTheSignsCharactersAndExplainedInTheLog)
{
    TempFolder folder;
    const std::string program = folder / "marqueon";
    std::filesystem::copy_file(MARQUEON_PATH, program);
    std::filesystem::copy_file(SIGN_LIBRARY_PATH, folder / "libbetabriteusb.so");
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--state-json", json, "--exit-after", "1"}, folder / "sign.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();

    ChildProcess marqueon(program,
        {"caf\xc3\xa9",
            "25\xc2\xb0"
            "C"},
        folder / "marqueon.txt", {"BETABRITE_SIGN_SOCKET=" + socket, "DISPLAY", "LD_LIBRARY_PATH"});
    EXPECT_EQ(marqueon.waitForExit(std::chrono::seconds(20)), 0) << marqueon.output();
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();

    // C3 A9 and C2 B0 are four characters of the sign's table.
    const nlohmann::json file = fileA(readFile(json));
    EXPECT_EQ(file.at("text"), "caf?\u00b0 25\u20ac\u00c3C");
    EXPECT_NE(emulator.output().find("bytes C3 A9 look like UTF-8 \"\u00e9\"; a sign shows them as its characters "
                                     "0xC3 and 0xA9 (\"?\u00b0\"); 2 such sequences in this write"),
        std::string::npos)
        << emulator.output();
}

} // namespace
} // namespace signemu
