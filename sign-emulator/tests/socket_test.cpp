// The real program as a script meets it: its socket, its exit statuses, its
// signals, and who may talk to it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator_process.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

// The s suffix builds a std::string literal whose length includes the embedded NUL bytes; a plain
// C string would end at the first NUL. The literal holds two transmissions, each from the NUL run
// to 0x04, and the state test reads the values they set back out of the JSON.
const std::string configAndText = "\0\0\0\0\0\x01Z00\x02"
                                  "E$AAU07D0FFFF\x04"
                                  "\0\0\0\0\0\x01Z00\x02"
                                  "AA\x1b a\x1c"
                                  "Z40FFFFHELLO\x04"s;

// std::string::find returns 0 for an empty needle, so an empty needle always counts as contained.
bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The names in `folder` besides those a test put there itself: a socket being
// made under a temporary name must never stay behind.
std::vector<std::string> strayNames(const TempFolder& folder, const std::vector<std::string>& expected)
{
    // directory_iterator lists only the top level in no set order, so callers compare the result
    // only with an empty vector.
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            stray.push_back(name);
    }
    return stray;
}

TEST(Socket, PrintsItsPathFirstAndIsOwnerOnly)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    // --exit-after 1 ends the program after one connection, so the later empty send is what lets
    // it exit.
    EmulatorProcess emulator({"--headless", "--socket", socket, "--exit-after", "1"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with the socket line, newline included.
    EXPECT_EQ(emulator.output().rfind("BETABRITE_SIGN_SOCKET=" + socket + "\n", 0), 0u) << emulator.output();
    struct stat info {};
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared with
    // owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // An empty send still opens and closes a connection, and that is the one --exit-after 1
    // counts.
    ASSERT_TRUE(testing::sendToSign(socket, ""));
    EXPECT_EQ(emulator.waitForExit(), 0);
    // The program must remove its socket file on a normal exit, not only when stopped by a signal.
    EXPECT_NE(::access(socket.c_str(), F_OK), 0) << "socket left behind";
}

// Scripts read the first line of standard output for the socket's path, so
// whatever else a start-up has to say (a warning, a face it could not open)
// comes after it.
struct StartUp {
    std::string name;
    std::vector<std::string> arguments; // besides --socket
    // Entries come both as bare names and as NAME=value pairs, and both forms are passed as they
    // stand to EmulatorProcess.
    std::vector<std::string> environment;
    // This text may appear on standard output or standard error, because the test searches both
    // together.
    std::string alsoSaid; // a line the start-up prints besides, after the first
};

// Lets gtest print a parameter by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const StartUp& s) { return out << s.name; }

// Each name becomes part of a test name, so the names use only letters, digits and underscores.
// The serial row expects the word SERIAL to be replaced by a path, and the bare --tcp 0 row
// expects a loopback address to be reported.
const std::vector<StartUp> startUps = {
    {"socket_only", {"--headless"}, {}, "sign-emulator ready: type code ^, headless\n"},
    {"tcp_on_the_loopback", {"--headless", "--tcp", "127.0.0.1:0"}, {}, "tcp port: 127.0.0.1:"},
    {"tcp_on_every_address", {"--headless", "--tcp", "0.0.0.0:0"}, {}, "warning: listening on 0.0.0.0:"},
    {"tcp_with_com_port_control", {"--headless", "--tcp", "0", "--rfc2217"}, {}, "tcp port: 127.0.0.1:"},
    {"serial", {"--headless", "--serial", "SERIAL"}, {}, "serial port: "},
    {"headless_fallback", {}, {"DISPLAY", "WAYLAND_DISPLAY"}, "no window (no display to open a window on"},
    {"terminal_fallback", {"--terminal"}, {"TERM=dumb"}, "no terminal face ("},
};

class FirstLine : public ::testing::TestWithParam<StartUp> {};

TEST_P(FirstLine, IsTheSocketWhateverElseTheStartUpSays)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    std::vector<std::string> arguments{"--socket", socket};
    for (const std::string& each : GetParam().arguments)
        arguments.push_back(each == "SERIAL" ? folder / "ttySign" : each);
    // Standard error goes to its own file, so the first line of standard output is not mixed with
    // warnings.
    EmulatorProcess emulator(arguments, folder / "out.txt", GetParam().environment, folder / "err.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output() << readFile(folder / "err.txt");
    const std::string output = emulator.output();
    // If the output has no newline, find returns npos, and npos + 1 wraps to 0. substr then yields
    // an empty string and the check fails instead of throwing.
    EXPECT_EQ(output.substr(0, output.find('\n') + 1), "BETABRITE_SIGN_SOCKET=" + socket + "\n") << output;
    EXPECT_TRUE(contains(output + readFile(folder / "err.txt"), GetParam().alsoSaid)) << output;
    ::kill(emulator.pid(), SIGTERM);
    EXPECT_EQ(emulator.waitForExit(), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, FirstLine, ::testing::ValuesIn(startUps), [](const auto& info) { return info.param.name; });

TEST(Socket, DefaultPathIsInTheRuntimeFolder)
{
    TempFolder folder;
    // Without --socket, the path comes from XDG_RUNTIME_DIR. Here it is set to the temporary
    // folder, so the socket is expected at folder/sign-emulator.sock.
    EmulatorProcess emulator(
        {"--headless", "--exit-after", "1"}, folder / "out.txt", {"XDG_RUNTIME_DIR=" + folder.path()});
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    EXPECT_TRUE(contains(emulator.output(), "BETABRITE_SIGN_SOCKET=" + folder.path() + "/sign-emulator.sock\n"));
    ASSERT_TRUE(testing::sendToSign(folder / "sign-emulator.sock", ""));
    EXPECT_EQ(emulator.waitForExit(), 0);
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsCleanlyAndRemovesTheSocket)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    // No --exit-after, so the program runs until the signal arrives.
    EmulatorProcess emulator({"--headless", "--socket", socket}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ::kill(emulator.pid(), GetParam());
    EXPECT_EQ(emulator.waitForExit(), 0) << emulator.output();
    EXPECT_NE(::access(socket.c_str(), F_OK), 0) << "socket left behind";
    // Only the test's own output file may remain. The socket and any temporary name used while
    // making it must both be gone.
    EXPECT_EQ(strayNames(folder, {"out.txt"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
    [](const auto& info) { return info.param == SIGINT ? "SIGINT"s : "SIGTERM"s; });

// What is already at the socket path decides whether the emulator may take it.
struct Occupant {
    std::string name;
    // Runs before the emulator starts, to put the occupant at the socket path.
    void (*prepare)(const std::string& path, const TempFolder& folder);
    // If true, the emulator must take the path and listen. If false, it must exit with status 1,
    // print the message and leave the occupant untouched.
    bool starts;
    std::string message;
};

void staleSocket(const std::string& path, const TempFolder&)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // bind creates the socket file. A bind failure is only printed, and the test then meets
    // whatever the path holds.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::perror("bind");
    ::close(fd); // the file stays, nobody listens: what a crashed emulator leaves
}
// The temporary ofstream is flushed and closed at the end of the full expression, so the file is
// complete before the emulator starts.
void plainFile(const std::string& path, const TempFolder&) { std::ofstream(path) << "keep me"; }
void symlinkToFile(const std::string& path, const TempFolder& folder)
{
    std::ofstream(folder / "target") << "keep me";
    // A fatal assertion in a void helper returns from the helper only. The calling test goes on to
    // start the emulator.
    ASSERT_EQ(::symlink((folder / "target").c_str(), path.c_str()), 0) << std::strerror(errno);
}

const std::vector<Occupant> occupants = {
    {"stale_socket_is_replaced", staleSocket, true, ""},
    {"plain_file_is_kept", plainFile, false, "is not a socket of ours"},
    {"symlink_is_kept", symlinkToFile, false, "is not a socket of ours"},
};

std::ostream& operator<<(std::ostream& out, const Occupant& o) { return out << o.name; }

class SocketPathOccupant : public ::testing::TestWithParam<Occupant> {};

TEST_P(SocketPathOccupant, DecidesWhetherTheEmulatorStarts)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    GetParam().prepare(socket, folder);
    EmulatorProcess emulator({"--headless", "--socket", socket, "--exit-after", "1"}, folder / "out.txt");
    if (GetParam().starts) {
        ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
        ASSERT_TRUE(testing::sendToSign(socket, ""));
        EXPECT_EQ(emulator.waitForExit(), 0);
    } else {
        EXPECT_EQ(emulator.waitForExit(), 1) << emulator.output();
        EXPECT_TRUE(contains(emulator.output(), GetParam().message)) << emulator.output();
        // readFile follows a symlink, so in the symlink case this checks the target's contents as
        // well.
        EXPECT_EQ(readFile(socket), "keep me");
    }
    // The list is a superset: sign.sock and target exist only in some cases, but nothing else may
    // be present in any case.
    EXPECT_EQ(strayNames(folder, {"sign.sock", "target", "out.txt"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SocketPathOccupant, ::testing::ValuesIn(occupants), [](const auto& info) { return info.param.name; });

TEST(Socket, SecondEmulatorOnALiveSocketRefuses)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    EmulatorProcess first({"--headless", "--socket", socket}, folder / "first.txt");
    ASSERT_TRUE(first.waitUntilListening()) << first.output();
    EmulatorProcess second({"--headless", "--socket", socket}, folder / "second.txt");
    // The second start must refuse with status 1 rather than replace a socket that someone is
    // listening on.
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_TRUE(contains(second.output(), "already listening")) << second.output();
    // Gives the first emulator only 100 ms; it must still be running afterwards.
    EXPECT_FALSE(first.waitForExit(std::chrono::milliseconds(100))) << "the first emulator must keep running";
    // A successful connection shows that the second start did not unlink or replace the first
    // one's socket file.
    EXPECT_TRUE(testing::sendToSign(socket, "")) << "the first emulator's socket must stay in place";
    ::kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_EQ(strayNames(folder, {"first.txt", "second.txt"}), std::vector<std::string>{});
}

// The socket is made under a temporary name beside its own; a path at the
// length limit, with little or no room for one, still works.
TEST(Socket, PathsAtTheLengthLimit)
{
    // Three name lengths fill the same total length, which leaves different amounts of room for a
    // temporary name beside the socket.
    for (const std::string name : {"s", "abc", "sign.sock"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        // The limit keeps one byte of sun_path for the terminating NUL.
        const std::size_t longest = sizeof(sockaddr_un::sun_path) - 1;
        // The filler length is longest minus the folder path, minus two separators, minus the
        // name. For example, with longest 107, a path of length P and name abc, inner has length
        // 106 - 3 = 103, and adding /abc gives 107. The next check confirms the total.
        const std::string inner = folder / std::string(longest - folder.path().size() - 2 - name.size(), 'f');
        ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
        std::string socket = inner;
        socket += "/" + name;
        ASSERT_EQ(socket.size(), longest);
        EmulatorProcess emulator({"--headless", "--socket", socket, "--exit-after", "1"}, folder / "out.txt");
        ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
        EXPECT_TRUE(testing::sendToSign(socket, ""));
        EXPECT_EQ(emulator.waitForExit(), 0) << emulator.output();
        // An empty folder means neither the socket nor any temporary file outlived the exit.
        EXPECT_TRUE(std::filesystem::is_empty(inner)) << "left behind in " << inner;
    }
}

// Memory survives between connections, as a sign keeps its text between transmissions.
TEST(Socket, StateJsonAfterEachConnection)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--state-json", json, "--exit-after", "2"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ASSERT_TRUE(testing::sendToSign(socket, configAndText));
    ASSERT_TRUE(testing::sendToSign(socket,
        "\0\0\0\0\0\x01Z00\x02"
        "AB\x04"s)); // file B is not configured
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();
    const std::string state = readFile(json);
    const auto parsed = nlohmann::json::parse(state);
    const auto& fileA = parsed.at("files").at(0);
    const nlohmann::json expected{{"label", "A"}, {"type", "text"}, {"size", 2000}, {"text", "HELLO"},
        {"position", "middle"}, {"mode", "a"}, {"colour", "#40FFFF"}};
    // Only the listed keys are compared, so file A may carry other fields without failing the
    // test.
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(fileA.at(key), value) << key << "\n" << state;
    EXPECT_TRUE(contains(emulator.output(), "text for file B, which is not configured, dropped")) << emulator.output();
}

// The socket is owner-only; if someone loosens it anyway, the peer check still
// keeps other users out.
TEST(Socket, OtherUsersAreDroppedEvenIfTheSocketIsOpened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "state.json";
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--state-json", json, "--exit-after", "1"}, folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    ::chmod(socket.c_str(), 0666);

    const pid_t intruder = ::fork();
    if (intruder == 0) {
        // The group must be set first, because once the user id is dropped the process may no
        // longer change its group. Exit status 3 means the switch failed, 4 means the send failed
        // and 0 means the send went through.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        ::_exit(testing::sendToSign(socket, configAndText) ? 0 : 4);
    }
    int status = 0;
    ::waitpid(intruder, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Statuses 0 and 4 both pass. Only a failure to become the other user stops the test here.
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not become another user";

    // The dropped connection still counts toward --exit-after 1, so the program ends on its own.
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();
    EXPECT_TRUE(contains(emulator.output(), "connection from uid 65534")) << emulator.output();
    // The intruder's HELLO must never reach the stored state.
    EXPECT_FALSE(contains(readFile(json), "HELLO"));
}

struct BadCommandLine {
    std::string name;
    std::vector<std::string> arguments;
    // Expected exit status: 2 for a mistake on the command line, 1 when the arguments parse but
    // the start fails.
    int status;
    std::string message;
    // The default lets table rows leave the environment out.
    std::vector<std::string> environment = {};
};

// The long-path row uses 205 characters, more than sun_path can hold.
const std::vector<BadCommandLine> badCommandLines = {
    {"unknown_option", {"--bogus"}, 2, "unknown argument '--bogus'"},
    {"missing_value", {"--socket"}, 2, "--socket needs a value"},
    {"zero_exit_after", {"--exit-after", "0"}, 2, "--exit-after takes a positive number"},
    {"word_exit_after", {"--exit-after", "two"}, 2, "--exit-after takes a positive number"},
    {"bad_address", {"--address", "1G"}, 2, "--address takes two hex digits"},
    {"unknown_model", {"--model", "prism2"}, 2, "--model takes prism, 1036 or classic, not 'prism2'"},
    {"control_bytes_are_escaped", {"--\x1b[31m"}, 2, "unknown argument '--\\x1B[31m'"},
    {"empty_value_after_equals", {"--socket="}, 2, "--socket needs a non-empty path"},
    {"bad_value_after_equals", {"--strip-frames=0"}, 2, "--strip-frames takes a positive number up to 200"},
    {"value_given_to_a_flag", {"--headless=yes"}, 2, "--headless takes no value"},
    {"ambiguous_abbreviation", {"--s", "x"}, 2, "ambiguous option '--s' (--socket, --state-json, --snapshot"},
    {"word_that_is_no_option", {"--headless", "hello"}, 2, "unknown argument 'hello'"},
    {"word_after_double_dash", {"--", "--headless"}, 2, "unknown argument '--headless'"},
    {"unknown_short_option", {"-x"}, 2, "unknown argument '-x'"},
    {"socket_path_too_long", {"--headless", "--socket", "/tmp/" + std::string(200, 'x')}, 1, "socket path must be"},
    {"socket_folder_missing", {"--headless", "--socket", "/nonexistent-folder/sign.sock"}, 1, "cannot bind"},
};

std::ostream& operator<<(std::ostream& out, const BadCommandLine& c) { return out << c.name; }

class CommandLine : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(CommandLine, BadInputGivesAMessageAndAStatus)
{
    TempFolder folder;
    EmulatorProcess emulator(GetParam().arguments, folder / "out.txt", GetParam().environment);
    EXPECT_EQ(emulator.waitForExit(), GetParam().status) << emulator.output();
    EXPECT_TRUE(contains(emulator.output(), GetParam().message)) << emulator.output();
    // A mistake on the command line points to --help instead of printing it all.
    EXPECT_EQ(
        contains(emulator.output(), "\nTry 'sign-emulator --help' for more information.\n"), GetParam().status == 2)
        << emulator.output();
    // Checks every byte of the output, including any echoed argument, for a raw escape byte.
    for (const char c : emulator.output())
        EXPECT_NE(c, '\x1b') << "raw escape byte on the terminal";
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine, ::testing::ValuesIn(badCommandLines), [](const auto& info) { return info.param.name; });

// --help and --version as GNU programs answer them: the text on standard
// output, nothing on standard error, status 0; an output that cannot be
// written is a failure, not a silent success.
TEST(InformationOptions, PrintOnStandardOutputAndEnd)
{
    struct Case {
        std::string arguments;
        std::string redirect;
        int status;
        std::string firstLine;
    };
    // /dev/full fails every write, so --version must report status 1 instead of pretending it
    // printed.
    const Case cases[] = {
        {"--version", "", 0, "sign-emulator (marqueon) " MARQUEON_VERSION},
        {"--help", "", 0, "Usage: sign-emulator [--socket PATH] [--address HH] [--headless] [--terminal]"},
        {"-h", "", 0, "Usage: sign-emulator [--socket PATH] [--address HH] [--headless] [--terminal]"},
        {"--headless --version", "", 0, "sign-emulator (marqueon) " MARQUEON_VERSION},
        {"--version", ">/dev/full", 1, ""},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.redirect);
        const std::string out = folder / "out.txt";
        const std::string err = folder / "err.txt";
        // The command runs through the shell, which is why the parts are joined with spaces and
        // redirections.
        std::string command = SIGN_EMULATOR_PATH;
        command += " " + c.arguments;
        command += " >" + out;
        command += " 2>" + err;
        // The shell applies redirections from left to right, so an extra redirect placed here
        // replaces the earlier standard output file.
        command += " " + c.redirect;
        // std::system returns a wait status, which has to be decoded with WIFEXITED and
        // WEXITSTATUS.
        const int result = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(result));
        EXPECT_EQ(WEXITSTATUS(result), c.status);
        // An empty first line marks the failing-write case, where there is no output to check.
        if (!c.firstLine.empty()) {
            const std::string text = readFile(out);
            EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine);
            EXPECT_EQ(readFile(err), "");
        }
    }
}

} // namespace
} // namespace signemu
