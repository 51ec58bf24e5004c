// The real program, run as a user runs it, against the stand-in sign library
// loaded through the real loader.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "file_content.h"
#include "file_events.h"
#include "hex_text.h"
#include "process.h"

namespace fs = std::filesystem;
using test_support::hexOf;
using test_support::Process;
using test_support::ProcessOptions;
using test_support::ProcessResult;

namespace {

const std::string memoryFrameHex = "0000000000015A30300245244141553037443046464646"
                                   "04";
const std::string textFrameHead = "0000000000015A3030024141"
                                  "1B2061"
                                  "1C5A343046464646";

std::string writeOf(std::string_view frameHex)
{
    return "write " + std::to_string(frameHex.size() / 2) + " " + std::string(frameHex);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A folder of its own for each run: the program copied into bin/, with or
// without a sign library beside it.
class Marqueon : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path()
            / ("marqueon-test-" + std::to_string(getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::copy_file(MARQUEON_EXECUTABLE, executable());
        log_ = root_ / "calls.log";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path executable() const { return root_ / "bin" / "marqueon"; }

    void placeLibrary(const std::string& variant, const fs::path& folder)
    {
        fs::create_directories(folder);
        fs::copy_file(fs::path(TEST_SIGN_LIBRARIES) / variant / "libbetabriteusb.so", folder / "libbetabriteusb.so");
    }
    void placeLibraryBesideProgram(const std::string& variant = "complete") { placeLibrary(variant, root_ / "bin"); }

    ProcessOptions options(std::vector<std::string> arguments) const
    {
        ProcessOptions options;
        options.arguments = {executable().string()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // Headless, so the report goes to standard output and no box waits for a click.
        options.environment["DISPLAY"] = std::nullopt;
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;
        options.environment["LD_LIBRARY_PATH"] = std::nullopt;
        options.environment["TEST_SIGN_LOG"] = log_.string();
        // The report's pictures of control bytes are UTF-8 only in a UTF-8 locale.
        options.environment["LC_ALL"] = "C.UTF-8";
        options.workingDirectory = fs::temp_directory_path().string();
        return options;
    }

    ProcessResult run(std::vector<std::string> arguments, const std::map<std::string, std::string>& settings = {}) const
    {
        ProcessOptions runOptions = options(std::move(arguments));
        for (const auto& [name, value] : settings) {
            runOptions.environment[name] = value;
        }
        return test_support::runProcess(runOptions);
    }

    std::vector<std::string> calls() const { return linesOf(test_support::contentOf(log_)); }

    fs::path root_;
    fs::path log_;
};

TEST_F(Marqueon, SendsBothFramesAndReportsEveryStep)
{
    placeLibraryBesideProgram();
    const ProcessResult result = run({"Hello"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
        "DISPLAY PROPERTIES\n"
        "Display Mode = a\n"
        "Display Color =  Z40FFFF\n"
        "Display Text = Hello\n"
        "\n"
        "Attempting to open USB\n"
        "USB Connection Successful\n"
        "\n"
        "Allocating 2000 bytes memory\n"
        "build memory allocation string\n"
        "string built.  write string to sign\n"
        "     \u263AZ00\u263BE$AAU07D0FFFF\u2666\n"
        "string write complete\n"
        "Write bbString =      \u263AZ00\u263BAA\u2190 a Z40FFFFHello\u2666\n"
        "Close USBBulk Device\n"
        "\n");
    const std::vector<std::string> expectedCalls
        = {"open", writeOf(memoryFrameHex), writeOf(textFrameHead + hexOf("Hello") + "04"), "close"};
    EXPECT_EQ(calls(), expectedCalls);
}

TEST_F(Marqueon, WithoutArgumentsSendsTheBannerAfterThePrompt)
{
    placeLibraryBesideProgram();
    const ProcessResult result = run({});

    EXPECT_EQ(result.exitStatus, 0);
    const auto lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "Type your custom message after the command line call to this program");
    EXPECT_EQ(lines[4].rfind("Display Text = Marqueon v4.0 by Drevanta ", 0), 0u);
    const auto sent = calls();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NE(sent[2].find(hexOf("by first allocating additional memory to message file A.  ")), std::string::npos);
}

// The shell has split the words: they are joined by one blank, bytes as typed.
TEST_F(Marqueon, ArgumentsBecomeTheMessageJoinedByOneBlank)
{
    placeLibraryBesideProgram();
    const ProcessResult result = run({"", "Caf\xC3\xA9", "  two  ", "\x1B[31mred"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(calls().at(2), writeOf(textFrameHead + hexOf(" Caf\xC3\xA9   two   \x1B[31mred") + "04"));
    // The escape sequence reached the sign, but not the user's terminal.
    EXPECT_EQ(result.out.find('\x1B'), std::string::npos);
    EXPECT_NE(result.out.find("Display Text =  Caf\u251C\u2310   two   \u2190[31mred\n"), std::string::npos);
}

struct OpenCase {
    const char* name;
    const char* openResult;
    int exitStatus;
    const char* reportLine;
    bool closedAfterFailure;
};

// ctest names each case by this, not by its bytes.
void PrintTo(const OpenCase& value, std::ostream* out) { *out << value.name; }

class MarqueonOpen : public Marqueon, public testing::WithParamInterface<OpenCase> {};

// Only an open result equal to zero is a failure; after one, the run still
// writes both frames and closes twice, and the exit status tells the caller.
TEST_P(MarqueonOpen, ResultDecidesTheReportCallsAndStatus)
{
    placeLibraryBesideProgram();
    const ProcessResult result = run({"Hi"}, {{"TEST_SIGN_OPEN_RESULT", GetParam().openResult}});

    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(linesOf(result.out).at(6), GetParam().reportLine);
    // A failed run says so as the last line on standard error.
    EXPECT_EQ(result.err,
        GetParam().exitStatus == 0 ? "" : "marqueon: the message did not reach the sign: the link did not open\n");
    std::vector<std::string> expected = {"open"};
    if (GetParam().closedAfterFailure) {
        expected.push_back("close");
    }
    expected.insert(expected.end(), {writeOf(memoryFrameHex), writeOf(textFrameHead + hexOf("Hi") + "04"), "close"});
    EXPECT_EQ(calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(Results, MarqueonOpen,
    testing::Values(OpenCase{"Zero", "0.0", 1, "There was a problem opening the USB connection", true},
        OpenCase{"NegativeZero", "-0.0", 1, "There was a problem opening the USB connection", true},
        OpenCase{"One", "1.0", 0, "USB Connection Successful", false},
        OpenCase{"MinusOne", "-1.0", 0, "USB Connection Successful", false},
        OpenCase{"NaN", "nan", 0, "USB Connection Successful", false}),
    [](const auto& info) { return info.param.name; });

struct WriteCase {
    const char* name;
    const char* writeResults;
    int exitStatus;
    const char* failureLine; // the last line on standard error, or nothing
    friend void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }
};

const char* const textNotTaken = "marqueon: the message did not reach the sign: the text frame was not taken\n";

class MarqueonWrite : public Marqueon, public testing::WithParamInterface<WriteCase> {};

// A write whose result is zero did not reach the sign: the run still reports
// and calls exactly as always, and only its status tells the caller.
TEST_P(MarqueonWrite, ZeroResultEndsTheRunWithStatusOne)
{
    placeLibraryBesideProgram();
    const ProcessResult good = run({"Hi"});
    const std::vector<std::string> goodCalls = calls();
    std::filesystem::remove(log_);

    const ProcessResult result = run({"Hi"}, {{"TEST_SIGN_WRITE_RESULTS", GetParam().writeResults}});

    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(result.out, good.out) << "the report is that of a good run";
    EXPECT_EQ(result.err, GetParam().failureLine);
    EXPECT_EQ(calls(), goodCalls);
}

INSTANTIATE_TEST_SUITE_P(Results, MarqueonWrite,
    testing::Values(WriteCase{"FirstZero", "0", 1,
                        "marqueon: the message may not be whole on the sign: the memory configuration frame was "
                        "not taken\n"},
        WriteCase{"SecondZero", "24,0.0", 1, textNotTaken}, WriteCase{"SecondNegativeZero", "24,-0.0", 1, textNotTaken},
        WriteCase{"BothZero", "0,0", 1, textNotTaken}, WriteCase{"NaNAndMinusOne", "nan,-1", 0, ""},
        WriteCase{"PartOfTheFrame", "10,27", 0, ""}),
    [](const auto& info) { return info.param.name; });

struct MessageCase {
    const char* name;
    std::string message;
    std::vector<std::string> warnings; // each a line on standard error, its start
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class MarqueonMessageWarnings : public Marqueon, public testing::WithParamInterface<MessageCase> {};

// Before the frames go out, one line each for what the sign will not keep or
// not show as typed; the report and the frames stay those of any run.
TEST_P(MarqueonMessageWarnings, ComeBeforeTheFramesAndLeaveTheReportAsItIs)
{
    placeLibraryBesideProgram();
    const ProcessResult result = run({GetParam().message});

    EXPECT_EQ(result.exitStatus, 0);
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), GetParam().warnings.size()) << result.err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_THAT(lines[i], testing::StartsWith(GetParam().warnings[i]));
    }
    EXPECT_NE(result.out.find("Display Text = "), std::string::npos);
    EXPECT_EQ(calls().at(1), writeOf(memoryFrameHex));
    EXPECT_EQ(calls().at(2).size(),
        std::string("write ").size() + std::to_string(23 + GetParam().message.size() + 1).size() + 1
            + 2 * (23 + GetParam().message.size() + 1))
        << "the message is sent whole";
}

const std::string longWarning = "marqueon: the message is 1990 bytes, longer than the sign keeps: the memory "
                                "configuration reserves 2000 bytes for text file A, 1989 of them for the message "
                                "after its mode and colour, so the sign shows only the first 1989 bytes";
const std::string utf8Warning = "marqueon: the message holds 2 UTF-8 sequences (the first at byte 4); the sign has a "
                                "character table of its own";

INSTANTIATE_TEST_SUITE_P(Messages, MarqueonMessageWarnings,
    testing::Values(MessageCase{"FitsExactly", std::string(1989, 'x'), {}},
        MessageCase{"OneByteTooLong", std::string(1990, 'x'), {longWarning}},
        MessageCase{"Utf8",
            "Caf\xC3\xA9 \xE2\x82\xAC"
            "5",
            {utf8Warning}},
        MessageCase{"Latin1", "Caf\xE9", {}},
        MessageCase{"LongAndUtf8", "Caf\xC3\xA9\xC3\xA9" + std::string(1983, 'x'), {longWarning, utf8Warning}}),
    [](const auto& info) { return info.param.name; });

struct MissingCase {
    const char* name;
    const char* variant; // nullptr: no library at all; "junk": a file that is no library
    const char* message;
    // The line after the message, with {root} standing for the test's folder.
    const char* advice;
};

// ctest names each case by this, not by its bytes.
void PrintTo(const MissingCase& value, std::ostream* out) { *out << value.name; }

class MarqueonMissing : public Marqueon, public testing::WithParamInterface<MissingCase> {};

std::string replaceRoot(std::string text, const fs::path& root)
{
    const std::string mark = "{root}";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        text.replace(at, mark.size(), root.string());
    }
    return text;
}

// A missing library or entry point ends the run before anything is reported
// and before any call reaches the library. After the message kept as it is,
// one more line says which file, where it was looked for, or which entry
// point is missing.
TEST_P(MarqueonMissing, IsACriticalErrorBeforeAnyReport)
{
    const std::string variant = GetParam().variant != nullptr ? GetParam().variant : "";
    if (variant == "junk") {
        std::ofstream(root_ / "bin" / "libbetabriteusb.so") << "not a library";
    } else if (!variant.empty()) {
        placeLibraryBesideProgram(variant);
    }
    fs::create_directories(root_ / "elsewhere");
    const ProcessResult result = run({"Hello"}, {{"LD_LIBRARY_PATH", (root_ / "elsewhere").string()}});

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0], std::string("Critical Error: ") + GetParam().message);
    EXPECT_THAT(lines[1], testing::StartsWith(replaceRoot(GetParam().advice, root_)));
    EXPECT_TRUE(calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MarqueonMissing,
    testing::Values(
        MissingCase{"NoLibrary", nullptr, "Cannot find dynamic library file",
            "marqueon: libbetabriteusb.so (or libbetabriteusb.so.1) is not in {root}/elsewhere, {root}/bin, "},
        MissingCase{"NotALibrary", "junk", "Cannot find dynamic library file",
            "marqueon: cannot load the sign library: {root}/bin/libbetabriteusb.so: "},
        MissingCase{"NoOpen", "without_open", "Sub/Function does not exist in dynamic library",
            "marqueon: {root}/bin/libbetabriteusb.so has no entry point USBBULK_Open "},
        MissingCase{"NoClose", "without_close", "Sub/Function does not exist in dynamic library",
            "marqueon: {root}/bin/libbetabriteusb.so has no entry point USBBULK_Close "},
        MissingCase{"NoWrite", "without_write", "Sub/Function does not exist in dynamic library",
            "marqueon: {root}/bin/libbetabriteusb.so has no entry point USBBULK_Write "}),
    [](const auto& info) { return info.param.name; });

// Where the library is found: the program's own folder, the lib folder of an
// installed layout, and the system's ordinary search (LD_LIBRARY_PATH here).
TEST_F(Marqueon, FindsTheLibraryWhereverTheLoaderLooks)
{
    struct Placement {
        const char* name;
        fs::path folder;
        bool throughSearchPath;
        const char* fileName;
    };
    const Placement placements[] = {
        {"own folder", root_ / "bin", false, "libbetabriteusb.so"},
        {"installed lib folder", root_ / "lib", false, "libbetabriteusb.so"},
        {"search path", root_ / "elsewhere", true, "libbetabriteusb.so"},
        // A runtime-only install: the SONAME without the bare-name link.
        {"SONAME in the lib folder", root_ / "lib", false, "libbetabriteusb.so.1"},
        {"SONAME on the search path", root_ / "elsewhere", true, "libbetabriteusb.so.1"},
    };
    for (const auto& placement : placements) {
        SCOPED_TRACE(placement.name);
        placeLibrary("complete", placement.folder);
        fs::rename(placement.folder / "libbetabriteusb.so", placement.folder / placement.fileName);
        fs::remove(log_);
        std::map<std::string, std::string> settings;
        if (placement.throughSearchPath) {
            settings["LD_LIBRARY_PATH"] = placement.folder.string();
        }
        EXPECT_EQ(run({"x"}, settings).exitStatus, 0);
        EXPECT_EQ(calls().size(), 4u);
        fs::remove(placement.folder / placement.fileName);
    }
}

TEST_F(Marqueon, RunsInTheProgramsOwnFolder)
{
    placeLibraryBesideProgram();
    run({"x"}, {{"TEST_SIGN_LOG_FOLDER", "1"}});
    EXPECT_EQ(calls().at(0), "folder " + fs::canonical(root_ / "bin").string());
}

// A reader that goes away must not cost the sign its frames.
TEST_F(Marqueon, ClosedStandardOutputStillSendsEverything)
{
    placeLibraryBesideProgram();
    ProcessOptions shell = options({});
    shell.arguments = {"/bin/sh", "-c", "\"$0\" Hello | true", executable().string()};
    const ProcessResult result = test_support::runProcess(shell);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(calls().size(), 4u);
}

struct SignalCase {
    const char* name;
    int signalNumber;
};

// ctest names each case by this, not by its bytes.
void PrintTo(const SignalCase& value, std::ostream* out) { *out << value.name; }

class MarqueonStop : public Marqueon, public testing::WithParamInterface<SignalCase> {};

// A stop during a slow write lets the write finish, runs nothing after it,
// and ends as a run killed by that signal would.
TEST_P(MarqueonStop, DuringASlowWriteEndsAfterIt)
{
    placeLibraryBesideProgram();
    const fs::path started = root_ / "started";
    ProcessOptions runOptions = options({"Hello"});
    runOptions.environment["TEST_SIGN_WRITE_DELAY_MS"] = "700";
    runOptions.environment["TEST_SIGN_CALL_STARTED"] = started.string();
    Process process(runOptions);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto writeStarted = [&] {
        std::ifstream marker(started);
        std::string text((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
        return text.find("write") != std::string::npos;
    };
    while (!writeStarted() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(writeStarted());
    process.sendSignal(GetParam().signalNumber);
    const ProcessResult result = process.wait();

    EXPECT_EQ(result.exitStatus, 128 + GetParam().signalNumber);
    const std::vector<std::string> expected = {"open", writeOf(memoryFrameHex)};
    EXPECT_EQ(calls(), expected);
    const auto lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "     \u263AZ00\u263BE$AAU07D0FFFF\u2666");
}

INSTANTIATE_TEST_SUITE_P(Signals, MarqueonStop,
    testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"Interrupt", SIGINT}, SignalCase{"Hangup", SIGHUP}),
    [](const auto& info) { return info.param.name; });

struct InsistCase {
    const char* name;
    int first;
    int second;
};

// ctest names each case by this, not by its bytes.
void PrintTo(const InsistCase& value, std::ostream* out) { *out << value.name; }

class MarqueonSecondStop : public Marqueon, public testing::WithParamInterface<InsistCase> {};

// A call into the library that does not come back (a sign that stopped
// answering) holds the first stop; a second stop ends the program at once,
// with the status of the second signal. The second is sent once the first
// was taken: the library saw the program's handler run during its call, and
// the call and the program go on. Then at once, and again with the call
// hanging on a while.
TEST_P(MarqueonSecondStop, EndsAtOnceDuringAHangingCall)
{
    placeLibraryBesideProgram();
    for (const auto hangingOn : {std::chrono::milliseconds(0), std::chrono::milliseconds(300)}) {
        SCOPED_TRACE("second stop " + std::to_string(hangingOn.count()) + " ms after the first was taken");
        const fs::path started = root_ / ("started-" + std::to_string(hangingOn.count()));
        ProcessOptions runOptions = options({"Hello"});
        runOptions.environment["TEST_SIGN_WRITE_DELAY_MS"] = "60000";
        runOptions.environment["TEST_SIGN_CALL_STARTED"] = started.string();
        runOptions.timeout = std::chrono::seconds(30);
        Process process(runOptions);
        // Inside the first write, which does not come back.
        auto hasLine = [](const std::string& line) {
            return [line](const std::string& text) { return test_support::countOfLine(text, line) > 0; };
        };
        ASSERT_TRUE(test_support::waitForContent(started, hasLine("write"), std::chrono::seconds(10)));
        process.sendSignal(GetParam().first);
        // The first stop waits for the call, which does not end.
        ASSERT_TRUE(test_support::waitForContent(started, hasLine("signal during write"), std::chrono::seconds(10)))
            << "the first stop was not taken during the call, or ended the program";
        std::this_thread::sleep_for(hangingOn);
        const auto secondSent = std::chrono::steady_clock::now();
        process.sendSignal(GetParam().second);
        const ProcessResult result = process.wait();
        EXPECT_FALSE(result.timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - secondSent, std::chrono::seconds(5));
        EXPECT_EQ(result.exitStatus, 128 + GetParam().second);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, MarqueonSecondStop,
    testing::Values(InsistCase{"InterruptTwice", SIGINT, SIGINT}, InsistCase{"TerminateTwice", SIGTERM, SIGTERM},
        InsistCase{"InterruptThenTerminate", SIGINT, SIGTERM}, InsistCase{"HangupThenInterrupt", SIGHUP, SIGINT}),
    [](const auto& info) { return info.param.name; });

// The loader would open a FIFO under the library's name and wait on it for
// ever; it is refused as a missing library instead.
TEST_F(Marqueon, FifoInPlaceOfTheLibraryIsACriticalError)
{
    struct Place {
        const char* name;
        bool inLibraryPath;
    };
    for (const Place place : {Place{"beside the program", false}, Place{"in LD_LIBRARY_PATH", true}}) {
        SCOPED_TRACE(place.name);
        const fs::path folder = place.inLibraryPath ? root_ / "libs" : root_ / "bin";
        fs::remove_all(root_ / "libs");
        fs::remove(root_ / "bin" / "libbetabriteusb.so");
        fs::create_directories(folder);
        if (place.inLibraryPath) {
            placeLibraryBesideProgram();
        }
        ASSERT_EQ(mkfifo((folder / "libbetabriteusb.so").c_str(), 0600), 0);
        ProcessOptions runOptions = options({"Hello"});
        if (place.inLibraryPath) {
            runOptions.environment["LD_LIBRARY_PATH"] = folder.string();
        }
        runOptions.timeout = std::chrono::seconds(10);
        const ProcessResult result = test_support::runProcess(runOptions);
        EXPECT_FALSE(result.timedOut) << "loading hung on the FIFO";
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(
            result.err.find((folder / "libbetabriteusb.so").string() + " is not a regular file"), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("Critical Error: Cannot find dynamic library file\n"), std::string::npos)
            << result.err;
    }
}

// In a locale whose character set is not UTF-8 the report is plain ASCII:
// an 8-bit terminal would take a UTF-8 continuation byte such as 0x9B for a
// control sequence.
TEST_F(Marqueon, ReportIsPlainAsciiOutsideUtf8Locales)
{
    placeLibraryBesideProgram();
    for (const char* locale : {"C", "POSIX"}) {
        SCOPED_TRACE(locale);
        const ProcessResult result = run({"Hi\xC2\x9B[31m"}, {{"LC_ALL", locale}});
        EXPECT_EQ(result.exitStatus, 0);
        for (const unsigned char byte : result.out) {
            ASSERT_TRUE((byte >= 0x20 && byte < 0x7F) || byte == '\n') << "byte " << int(byte) << " in\n" << result.out;
        }
        const auto lines = linesOf(result.out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "     .Z00.E$AAU07D0FFFF."), lines.end()) << result.out;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Display Text = Hi..[31m"), lines.end()) << result.out;
    }
}

} // namespace
