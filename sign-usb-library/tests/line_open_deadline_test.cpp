// Opening a network line ends by BETABRITE_SIGN_TIMEOUT_MS whatever the far end does: an RFC 2217
// server that never confirms the line (talking, dripping, flooding or deaf), a name server that
// never answers. The real marqueon runs as a process with the real library, so its exit status,
// reason line, time and peak memory are what a user meets.
#include "line_peers.h"
#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_support::ProcessOptions;
using test_support::ProcessResult;

constexpr unsigned timeoutMs = 1000;
// Room for starting and ending the program, more under a sanitizer or on a loaded machine. Each
// fault below held the open far longer: for ever, or about 10 s for the name server.
constexpr auto margin = std::chrono::milliseconds(4000);
// A run needs a few MiB (about 40 under AddressSanitizer); a flood kept whole passes this within
// the second the open may take (about 500 MiB here).
constexpr long mostMemoryKb = 96 * 1024;

const char* const settingNames[] = {"BETABRITE_SIGN_SOCKET", "BETABRITE_SIGN_LINE", "BETABRITE_SIGN_LINE_SETTINGS",
    "BETABRITE_SIGN_VERIFY", "BETABRITE_SIGN_TIMEOUT_MS", "BETABRITE_SIGN_GAP_MS", "BETABRITE_SIGN_SETTLE_MS",
    "BETABRITE_SIGN_DEVICE", "BETABRITE_SIGN_SERIAL"};

// `marqueon Hi` with these settings and no others of the library's, run through `wrapper` if given.
ProcessOptions marqueonRun(const std::map<std::string, std::string>& settings, std::vector<std::string> wrapper = {})
{
    ProcessOptions options;
    options.arguments = std::move(wrapper);
    options.arguments.insert(options.arguments.end(), {MARQUEON_EXECUTABLE_PATH, "Hi"});
    for (const char* name : settingNames)
        options.environment[name] = std::nullopt;
    for (const auto& [name, value] : settings)
        options.environment[name] = value;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory aside (256 MiB by default) to catch late uses; a run that
    // reads and drops a flood would show that, not what it holds. A small reserve still catches them.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=16";
#endif
#ifdef BETABRITE_ASAN_RUNTIME
    // The library is instrumented and the program is not: its runtime must load first.
    options.environment["LD_PRELOAD"] = BETABRITE_ASAN_RUNTIME;
    options.environment["LD_LIBRARY_PATH"] = fs::path(BETABRITE_LIBRARY_PATH).parent_path().string();
#endif
    options.timeout = std::chrono::seconds(20);
    return options;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct Unconfirming {
    std::string name;
    NeverConfirms how;
    // How the library's line may begin after "betabriteusb: the serial server at ADDRESS ".
    std::vector<std::string> reasons;
    friend void PrintTo(const Unconfirming& c, std::ostream* out) { *out << c.name; }
};

class NeverConfirmingServer : public testing::TestWithParam<Unconfirming> {};

TEST_P(NeverConfirmingServer, TheOpenEndsByTheTimeoutInBoundedMemory)
{
    TcpPeer server([](int connection) { serveNeverConfirming(connection, GetParam().how); });
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(server.port());

    const auto started = Clock::now();
    const ProcessResult result = test_support::runProcess(
        marqueonRun({{"BETABRITE_SIGN_LINE", address}, {"BETABRITE_SIGN_TIMEOUT_MS", std::to_string(timeoutMs)}}));
    const auto took = Clock::now() - started;

    EXPECT_FALSE(result.timedOut) << "still running after 20 s";
    EXPECT_LT(took, std::chrono::milliseconds(timeoutMs) + margin);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    const std::string said = firstLine(result.err);
    const std::string start = "betabriteusb: the serial server at " + address + " ";
    bool known = false;
    for (const std::string& reason : GetParam().reasons)
        known = known || said.rfind(start + reason, 0) == 0;
    EXPECT_TRUE(known) << said;
    EXPECT_LT(result.peakResidentKb, mostMemoryKb);
}

const std::string notConfirmed = "did not confirm the line settings 9600,7E1 within " + std::to_string(timeoutMs)
    + " ms (does it speak RFC 2217? else use socket://)";

INSTANTIATE_TEST_SUITE_P(Rfc2217, NeverConfirmingServer,
    testing::Values(Unconfirming{"TalksForever", NeverConfirms::talksForever, {notConfirmed}},
        Unconfirming{"DripsForever", NeverConfirms::dripsForever, {notConfirmed}},
        Unconfirming{"FloodsData", NeverConfirms::floodsData, {notConfirmed}},
        Unconfirming{"AgreesOnly", NeverConfirms::agreesOnly, {notConfirmed}},
        // Our answers fill the connection; whichever wait meets the deadline first says so.
        Unconfirming{"StopsReading", NeverConfirms::stopsReading,
            {notConfirmed, "did not take our Telnet negotiation within " + std::to_string(timeoutMs) + " ms ("}}),
    [](const auto& info) { return info.param.name; });

struct Lookup {
    std::string name;
    std::string line;
    unsigned timeoutMs;
    int answerAfterMs;      // the name server's delay; -1: it never answers
    std::string reason;     // the library's line after "betabriteusb: "
    bool asksTheNameServer; // an address given as digits must not
    bool oneDeadlineForAll; // the lookup and the RFC 2217 set-up share the timeout
    friend void PrintTo(const Lookup& c, std::ostream* out) { *out << c.name; }
};

// A value of the namespace helper's report ("queries 2"), or -2 when it is missing.
long reported(const std::string& report, const std::string& key)
{
    const auto at = report.find(key + " ");
    return at == std::string::npos ? -2 : std::strtol(report.c_str() + at + key.size() + 1, nullptr, 10);
}

class NameServer : public testing::TestWithParam<Lookup> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "betabrite-names-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// In a network namespace of its own whose only name server is the test's (see
// name_server_namespace.cpp), so no real name server is asked and none can answer by chance.
TEST_P(NameServer, TheLookupIsPartOfTheOpensTimeout)
{
    const Lookup& lookup = GetParam();
    std::vector<std::string> wrapper{NAME_SERVER_NAMESPACE, folder_.string(), "--answer-after",
        std::to_string(lookup.answerAfterMs), "--listen", "2217", "--"};
    const auto started = Clock::now();
    const ProcessResult result = test_support::runProcess(marqueonRun(
        {{"BETABRITE_SIGN_LINE", lookup.line}, {"BETABRITE_SIGN_TIMEOUT_MS", std::to_string(lookup.timeoutMs)}},
        wrapper));
    const auto took = Clock::now() - started;
    if (result.exitStatus == 77)
        GTEST_SKIP() << "no namespaces for a name server of the test's own here: " << result.err;

    EXPECT_FALSE(result.timedOut) << "still running after 20 s";
    EXPECT_EQ(reported(result.out, "killed"), 0) << "still running after 15 s";
    EXPECT_LT(took, std::chrono::milliseconds(lookup.timeoutMs) + margin);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(firstLine(result.err), "betabriteusb: " + lookup.reason);
    const long queries = reported(result.out, "queries");
    if (lookup.asksTheNameServer)
        EXPECT_GT(queries, 0) << result.out;
    else
        EXPECT_EQ(queries, 0) << "an address needs no name server";
    if (lookup.oneDeadlineForAll) {
        // From the first query to the connection's end: what is left after the lookup, not a timeout
        // of its own (that would be the name server's delay and the whole timeout).
        const long closed = reported(result.out, "closed-after-query-ms");
        EXPECT_GE(closed, 0) << result.out;
        EXPECT_LT(closed, static_cast<long>(lookup.timeoutMs) + lookup.answerAfterMs / 2) << result.out;
    }
}

const std::string lookupTooLong = "the name lookup did not finish within 1000 ms (is a name server reachable? an IP "
                                  "address needs none)";

INSTANTIATE_TEST_SUITE_P(Lines, NameServer,
    testing::Values(Lookup{"NeverAnswersSocket", "socket://sign.example.net:10001", 1000, -1,
                        "cannot find the host 'sign.example.net' of socket://sign.example.net:10001: " + lookupTooLong,
                        true, false},
        Lookup{"NeverAnswersRfc2217", "rfc2217://sign.example.net:2217", 1000, -1,
            "cannot find the host 'sign.example.net' of rfc2217://sign.example.net:2217: " + lookupTooLong, true,
            false},
        Lookup{"AnAddressAsksNoOne", "socket://127.0.0.1:10001", 1000, -1,
            "the serial server at socket://127.0.0.1:10001 refused the connection: nothing listens on port 10001 "
            "(servers often use 10001, 3001 or 4001)",
            false, false},
        // Found after 1200 ms of 1500: the set-up has what is left, 300 ms, not 1500 more.
        Lookup{"SlowAnswerLeavesLessForTheSetUp", "rfc2217://sign.example.net:2217", 1500, 1200,
            "the serial server at rfc2217://sign.example.net:2217 did not confirm the line settings 9600,7E1 within "
            "1500 ms (does it speak RFC 2217? else use socket://)",
            true, true}),
    [](const auto& info) { return info.param.name; });

} // namespace
