// BETABRITE_SIGN_KEEP_CONFIGURATION through the real programs: marqueon and the real library
// against the real emulated sign on its serial face (a pseudo-terminal) and its TCP face, run
// after run as a script that feeds a sign every minute runs.
#include "emulated_sign_fixture.h"
#include "line_peers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The emulated sign's serial face, its raw TCP face (socket://), its TCP face as an RFC 2217 server.
enum class Face { serial, network, comPort };

const char* faceName(Face face)
{
    return face == Face::serial ? "Serial" : face == Face::network ? "Network" : "ComPort";
}

void PrintTo(Face face, std::ostream* out) { *out << faceName(face); }

const std::string configured = "memory configured: file A text 2000 bytes unlocked\n";
const std::string tableRead = "read of memory configuration answered";
const std::string blank = "display blank: nothing to show";
const std::string shows = "display shows text";
const std::string keepRule = "betabriteusb: BETABRITE_SIGN_KEEP_CONFIGURATION works only on a serial line or the "
                             "network (BETABRITE_SIGN_LINE), where the sign answers reads; unset it for USB and the "
                             "emulated sign's socket\n";

// One transmission of one command, as marqueon frames it.
std::string framed(const std::string& command) { return std::string(5, '\0') + "\x01Z00\x02" + command + "\x04"; }

// The part of `log` from the line that showed `message` on; empty when it was never shown.
std::string from(const std::string& log, const std::string& message)
{
    const auto at = log.find("bytes: " + message + "\n");
    return at == std::string::npos ? std::string() : log.substr(at);
}

// Sends `request` to a TCP port on the loopback address and reads until the answer's EOT, within
// five seconds.
std::string askOverTcp(const std::string& line, const std::string& request)
{
    const unsigned port = static_cast<unsigned>(std::stoul(line.substr(line.rfind(':') + 1)));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        const auto deadline = Clock::now() + 5s;
        while (answer.find('\x04') == std::string::npos && Clock::now() < deadline) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    if (fd >= 0)
        close(fd);
    return answer;
}

class KeptOnTheEmulatedSign : public EmulatedSign {
protected:
    // The emulator with both faces; the library on the one asked for, with the setting on.
    void startOn(Face face, std::vector<std::string> options = {})
    {
        std::vector<std::string> faces{"--serial", tty(), "--tcp", "0"};
        if (face == Face::comPort)
            faces.emplace_back("--rfc2217");
        options.insert(options.begin(), faces.begin(), faces.end());
        ASSERT_NO_FATAL_FAILURE(startEmulator(options));
        const std::string tcp = tcpLine();
        ASSERT_FALSE(tcp.empty()) << emulatorLog();
        const std::string line = face == Face::serial ? tty()
            : face == Face::network                   ? tcp
                                                      : "rfc2217://" + tcp.substr(tcp.find("://") + 3);
        unsetenv("BETABRITE_SIGN_SOCKET");
        setenv("BETABRITE_SIGN_LINE", line.c_str(), 1);
        setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    }
    std::string tty() const { return (folder_ / "ttySign").string(); }

    // A run that must deliver `message`: status 0, not a word from the library, the text shown.
    void deliver(const std::string& message)
    {
        std::string output;
        ASSERT_EQ(runMarqueon({message}, output), 0) << output;
        EXPECT_EQ(output.find("betabriteusb:"), std::string::npos) << output;
        ASSERT_TRUE(waitForLog("bytes: " + message + "\n", 1)) << emulatorLog();
    }
};

class KeptTwoRuns : public KeptOnTheEmulatedSign, public testing::WithParamInterface<Face> {};

// The first run finds the power-on table and configures; the second finds its table held: it
// sends no configuration, the new text replaces the old with no blank spell between, and it does
// not wait the settle pause (set far longer than a run takes, so the times cannot be confused).
TEST_P(KeptTwoRuns, TheSecondLeavesTheTableAndTheDisplayAlone)
{
    ASSERT_NO_FATAL_FAILURE(startOn(GetParam()));
    setenv("BETABRITE_SIGN_SETTLE_MS", "5000", 1);
    ASSERT_NO_FATAL_FAILURE(deliver("FIRST"));
    EXPECT_GE(lastRunTook(), 5000ms) << "the run that configures waits the settle pause";
    ASSERT_NO_FATAL_FAILURE(deliver("SECOND"));
    EXPECT_LT(lastRunTook(), 2500ms) << "a kept table needs no settle pause";

    const std::string log = emulatorLog();
    EXPECT_EQ(occurrences(log, configured), 1u) << log;
    EXPECT_EQ(occurrences(log, tableRead), 2u) << "each run read the table first\n" << log;
    const std::string afterFirst = from(log, "FIRST");
    EXPECT_NE(afterFirst.find("bytes: SECOND\n"), std::string::npos) << log;
    EXPECT_EQ(afterFirst.find(blank), std::string::npos) << "the display stood blank between the texts\n" << log;
    EXPECT_EQ(occurrences(log, shows), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(Faces, KeptTwoRuns, testing::Values(Face::serial, Face::network, Face::comPort),
    [](const auto& info) { return faceName(info.param); });

struct OtherTable {
    std::string name;
    std::string table; // what the sign holds before marqueon runs
    Face face;
    friend void PrintTo(const OtherTable& c, std::ostream* out) { *out << c.name; }
};

class KeptAnotherTable : public KeptOnTheEmulatedSign, public testing::WithParamInterface<OtherTable> {};

// A sign holding another table gets marqueon's, and stands blank from it until the text comes, as
// a configured sign does; the run after that finds its own table and keeps it.
TEST_P(KeptAnotherTable, IsReplacedThenKept)
{
    ASSERT_NO_FATAL_FAILURE(startOn(GetParam().face));
    setenv("BETABRITE_SIGN_SETTLE_MS", "300", 1);
    ASSERT_TRUE(sendToSign(framed(GetParam().table) + framed("AA\x1b bOLD")));
    ASSERT_TRUE(waitForLog("bytes: OLD\n", 1)) << emulatorLog();
    ASSERT_NO_FATAL_FAILURE(deliver("NEW"));
    ASSERT_NO_FATAL_FAILURE(deliver("AGAIN"));

    const std::string log = emulatorLog();
    const std::string afterOld = from(log, "OLD");
    const std::string afterNew = from(log, "NEW");
    EXPECT_EQ(occurrences(afterOld, configured), 1u) << log;
    EXPECT_LT(afterOld.find(configured), afterOld.find(blank)) << log;
    EXPECT_LT(afterOld.find(blank), afterOld.find("bytes: NEW\n")) << "a configured sign stands blank\n" << log;
    EXPECT_EQ(occurrences(afterOld, tableRead), 2u) << log;
    EXPECT_NE(afterNew.find("bytes: AGAIN\n"), std::string::npos) << log;
    EXPECT_EQ(afterNew.find("memory configured"), std::string::npos) << "the third run kept the table\n" << log;
    EXPECT_EQ(afterNew.find(blank), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Tables, KeptAnotherTable,
    testing::Values(OtherTable{"Smaller", "E$AAU0400FFFF", Face::serial},
        OtherTable{"AnotherFileToo", "E$AAU07D0FFFFBBL00200000", Face::network},
        OtherTable{"AnotherFileFirst", "E$BAU07D0FFFFAAU07D0FFFF", Face::serial},
        OtherTable{"Locked", "E$AAL07D0FFFF", Face::network}, OtherTable{"OtherTimes", "E$AAU07D0FF00", Face::serial},
        OtherTable{"SmallerOverComPortControl", "E$AAU0400FFFF", Face::comPort}),
    [](const auto& info) { return info.param.name; });

struct Unheard {
    std::string name;
    std::function<std::string(const std::string&)> answer; // the far end's answer to each transmission
    bool waitsItsTime;                                     // the library waits for an answer until its timeout
    friend void PrintTo(const Unheard& c, std::ostream* out) { *out << c.name; }
};

class KeptUnheard : public KeptOnTheEmulatedSign, public testing::WithParamInterface<Unheard> {};

// A line where no sign answers the read (a sign that is off, a server with no sign behind it, a
// line that gives our bytes back, a peer that talks without end), or where an answer cannot be
// checked or another sign lacks the table: the library asks, hears no answer it can take, and
// sends the configuration as ever, saying nothing.
TEST_P(KeptUnheard, TheSignGetsTheFrame)
{
    std::vector<std::string> heard;
    TcpPeer peer([&](int connection) {
        answerTransmissions(connection, [&](const std::string& transmission) {
            heard.push_back(transmission);
            return GetParam().answer(transmission);
        });
    });
    unsetenv("BETABRITE_SIGN_SOCKET");
    setenv("BETABRITE_SIGN_LINE", peer.address().c_str(), 1);
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    setenv("BETABRITE_SIGN_SETTLE_MS", "0", 1);
    setenv("BETABRITE_SIGN_GAP_MS", "0", 1);

    std::string output;
    EXPECT_EQ(runMarqueon({"UNHEARD"}, output), 0) << output;
    EXPECT_EQ(output.find("betabriteusb:"), std::string::npos) << output;
    if (GetParam().waitsItsTime) {
        EXPECT_GE(lastRunTook(), 500ms) << "it waited for an answer first";
    }
    peer.join();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(readRequest(heard[0]), "F$");
    EXPECT_EQ(heard[1], framed("E$AAU07D0FFFF"));
    EXPECT_NE(heard[2].find("UNHEARD"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Peers, KeptUnheard,
    testing::Values(Unheard{"Silent", [](const std::string&) { return std::string(); }, true},
        Unheard{"Echo", [](const std::string& transmission) { return transmission; }, true},
        // Past the library's 70000-byte bound for an answer, with no end in sight.
        Unheard{"TalksWithoutEnd",
            [](const std::string& transmission) {
                return readRequest(transmission) == "F$" ? replyFrame("E$").substr(0, 27) + std::string(100000, 'A')
                                                         : std::string();
            },
            false},
        Unheard{"AnswersWithoutChecksum",
            [](const std::string& transmission) {
                return readRequest(transmission) == "F$" ? withoutChecksum("E$AAU07D0FFFF") : std::string();
            },
            false},
        Unheard{"AnswersWithoutEtx",
            [](const std::string& transmission) {
                return readRequest(transmission) == "F$" ? withoutEtx("E$AAU07D0FFFF") : std::string();
            },
            false},
        // Two signs behind the server, only the first holding the table.
        Unheard{"AnotherSignLacksTheTable",
            [](const std::string& transmission) {
                return readRequest(transmission) == "F$" ? replyFrame("E$AAU07D0FFFF") + replyFrame("E$AAU0100FFFF")
                                                         : std::string();
            },
            false}),
    [](const auto& info) { return info.param.name; });

// A Classic lists its first text file with the rest of its memory: the table still counts as held.
TEST_F(KeptOnTheEmulatedSign, AClassicListingItsFirstFileLargerKeepsItsTable)
{
    ASSERT_NO_FATAL_FAILURE(startOn(Face::serial, {"--model", "classic"}));
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "0", 1);
    ASSERT_NO_FATAL_FAILURE(deliver("SENT"));
    // File A of 2000 bytes in the 30720-byte pool: 30720 - 11 = 30709 = 0x77F5 listed.
    EXPECT_NE(askOverTcp(tcpLine(), framed("F$"))
                  .find("\x02"
                        "E$AAU77F5FFFF\x03"),
        std::string::npos);
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    ASSERT_NO_FATAL_FAILURE(deliver("KEPT"));

    const std::string log = emulatorLog();
    EXPECT_EQ(occurrences(log, configured), 1u) << log;
    EXPECT_EQ(occurrences(log, tableRead), 2u) << log;
    EXPECT_EQ(from(log, "SENT").find(blank), std::string::npos) << log;
}

// At power-on a Classic holds file A of 256 bytes and lists it with the rest of its memory, room
// the file has: the table is kept, and a message longer than 256 bytes still arrives whole.
TEST_F(KeptOnTheEmulatedSign, AClassicAtPowerOnKeepsFileAWithTheRoomItLists)
{
    ASSERT_NO_FATAL_FAILURE(startOn(Face::network, {"--model", "classic"}));
    const std::string message(300, 'W');
    ASSERT_NO_FATAL_FAILURE(deliver(message));
    const std::string log = emulatorLog();
    EXPECT_EQ(log.find("memory configured"), std::string::npos) << log;
    EXPECT_EQ(log.find("cut to"), std::string::npos) << log;
}

struct RefusedCase {
    std::string name;
    bool emulatorSocket; // else USB
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class KeptRefused : public EmulatedSign, public testing::WithParamInterface<RefusedCase> {};

// Where no one knows that the sign answers reads (USB) or the emulated sign stands in for a USB
// sign (its socket), the program says why in the library's line and ends with status 1.
TEST_P(KeptRefused, TheProgramSaysWhyAndFails)
{
    ASSERT_NO_FATAL_FAILURE(startEmulator());
    if (!GetParam().emulatorSocket)
        unsetenv("BETABRITE_SIGN_SOCKET");
    setenv("BETABRITE_SIGN_KEEP_CONFIGURATION", "1", 1);
    std::string output;
    EXPECT_EQ(runMarqueon({"REFUSED"}, output), 1) << output;
    EXPECT_EQ(occurrences(output, keepRule), 1u) << output;
    EXPECT_NE(output.find("marqueon: the message did not reach the sign: the link did not open\n"), std::string::npos)
        << output;
    EXPECT_EQ(emulatorLog().find("connection opened"), std::string::npos) << emulatorLog();
}

INSTANTIATE_TEST_SUITE_P(Links, KeptRefused,
    testing::Values(RefusedCase{"Usb", false}, RefusedCase{"EmulatorSocket", true}),
    [](const auto& info) { return info.param.name; });

} // namespace
