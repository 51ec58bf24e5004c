// The command line as a user meets it: options in both GNU spellings, and the
// man page that documents the same options as --help.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "emulator_process.h"

namespace signemu {
namespace {

using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(CommandLine, ValueAfterEqualsOrInTheNextWord)
{
    TempFolder folder;
    for (const bool joined : {true, false}) {
        SCOPED_TRACE(joined ? "--socket=PATH" : "--socket PATH");
        const std::string socket = folder / (joined ? "joined.sock" : "apart.sock");
        const std::vector<std::string> arguments = joined
            ? std::vector<std::string>{"--headless", "--socket=" + socket, "--exit-after=1"}
            : std::vector<std::string>{"--headless", "--socket", socket, "--exit-after", "1"};
        EmulatorProcess emulator(arguments, folder / (joined ? "joined.txt" : "apart.txt"));
        ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
        EXPECT_TRUE(contains(emulator.output(), "BETABRITE_SIGN_SOCKET=" + socket + "\n")) << emulator.output();
        ASSERT_TRUE(testing::sendToSign(socket, ""));
        EXPECT_EQ(emulator.waitForExit(), 0) << emulator.output();
    }
}

// Asked for a window where there is no display, the sign runs headless and says so once.
TEST(CommandLine, NoDisplayMeansHeadlessWithALine)
{
    TempFolder folder;
    const std::string socket = folder / "sign.sock";
    EmulatorProcess emulator(
        {"--socket", socket, "--exit-after", "1"}, folder / "out.txt", {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    const std::string output = emulator.output();
    EXPECT_TRUE(contains(output, "\nno window (no display to open a window on")) << output;
    EXPECT_TRUE(contains(output, "): running headless\nsign-emulator ready: type code ")) << output;
    EXPECT_TRUE(contains(output, ", headless\n")) << output;
    ASSERT_TRUE(testing::sendToSign(socket, ""));
    EXPECT_EQ(emulator.waitForExit(), 0) << emulator.output();
}

// The line eval'd by a real POSIX shell gives back the path exactly, however
// it is spelled, and nothing listens there yet.
TEST(PrintEnv, EvalInAShellGivesThePathBack)
{
    TempFolder folder;
    const std::string names[] = {"plain.sock", "with space.sock", "it's.sock", "$HOME and `id` $(id).sock",
        "double\"quote.sock", "back\\slash.sock", "line\nbreak.sock", "'; touch hacked; '.sock", "*.sock"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string socket = folder / name;
        testing::ChildProcess shell("/bin/sh",
            {"-c", "eval \"$(\"$0\" --socket \"$1\" --print-env)\" && printf '%s' \"$BETABRITE_SIGN_SOCKET\"",
                SIGN_EMULATOR_PATH, socket},
            folder / "shell.txt");
        ASSERT_EQ(shell.waitForExit(), 0) << shell.output();
        EXPECT_EQ(shell.output(), socket);
        EXPECT_FALSE(std::filesystem::exists(socket));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "hacked"));
    EXPECT_FALSE(std::filesystem::exists("hacked"));
}

TEST(PrintEnv, DefaultPlaceAndRelativePath)
{
    TempFolder folder;
    EmulatorProcess plain({"--print-env"}, folder / "plain.txt", {"XDG_RUNTIME_DIR=" + folder.path()});
    EXPECT_EQ(plain.waitForExit(), 0);
    EXPECT_EQ(plain.output(), "export BETABRITE_SIGN_SOCKET='" + folder.path() + "/sign-emulator.sock'\n");
    EmulatorProcess relative({"--print-env", "--socket=s.sock"}, folder / "relative.txt");
    EXPECT_EQ(relative.waitForExit(), 0);
    EXPECT_EQ(
        relative.output(), "export BETABRITE_SIGN_SOCKET='" + std::filesystem::current_path().string() + "/s.sock'\n");
}

// Each option as documented: its spelling and the name of its value (empty: none).
using Documented = std::map<std::string, std::string>;

std::string helpText()
{
    TempFolder folder;
    EmulatorProcess help({"--help"}, folder / "help.txt");
    EXPECT_EQ(help.waitForExit(), 0);
    return help.output();
}

// --help's option list: each line that starts with blanks and a dash.
Documented optionsInHelp(const std::string& help)
{
    Documented found;
    const std::regex entry(R"(^ {2,6}(?:-([a-z]), )?(--[a-z][a-z0-9-]*)(?: ([A-Za-z.,:\[\]]+))?(?: {2,}|$))");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, entry))
            continue;
        found[match[2]] = lowered(match[3]);
        if (match[1].matched)
            found[std::string("-") + match[1].str()] = lowered(match[3]);
    }
    return found;
}

// The page's text between `.SH NAME` and the next section, with roff's dashes as dashes.
std::string manSection(const std::string& page, const std::string& name)
{
    const auto start = page.find(".SH " + name + "\n");
    if (start == std::string::npos)
        return "";
    const auto end = page.find("\n.SH ", start + 1);
    std::string text = page.substr(start, end - start);
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

// The OPTIONS section's tags: the line after each .TP.
Documented optionsInManPage(const std::string& options)
{
    Documented found;
    const std::regex option(R"((--?[a-z][a-z0-9-]*)(?:"? +"?\s*([a-z\[][a-z.,:\[\]]*))?)");
    std::istringstream lines(options);
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        if (tag) {
            for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
                found[(*it)[1]] = (*it)[2];
        }
        tag = line == ".TP";
    }
    return found;
}

std::string join(const Documented& options)
{
    std::string text;
    for (const auto& [name, value] : options) {
        text += name;
        text += value.empty() ? "" : " " + value;
        text += "\n";
    }
    return text;
}

// An option added to one and not the other, or whose value is named
// differently, fails here.
TEST(ManPage, DocumentsTheOptionsThatHelpLists)
{
    const std::string page = readFile(SIGN_EMULATOR_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << SIGN_EMULATOR_MAN_PAGE;
    const Documented inHelp = optionsInHelp(helpText());
    ASSERT_GT(inHelp.size(), 10u);
    EXPECT_EQ(join(optionsInManPage(manSection(page, "OPTIONS"))), join(inHelp));

    const std::string synopsis = manSection(page, "SYNOPSIS");
    for (const auto& [name, value] : inHelp) {
        if (name.size() > 2) {
            EXPECT_TRUE(std::regex_search(synopsis, std::regex(name + "\\b(?!-)"))) << name << " not in SYNOPSIS";
        }
    }
}

} // namespace
} // namespace signemu
