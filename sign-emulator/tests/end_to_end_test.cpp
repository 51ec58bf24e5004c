// The real marqueon, with the real sign library beside it, reaching the
// emulated sign through BETABRITE_SIGN_SOCKET exactly as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emulator_process.h"

namespace signemu {
namespace {

using testing::ChildProcess;
using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The "text" of file A from the state JSON (messages here hold no quotes or backslashes).
std::string fileAText(const std::string& json)
{
    const std::string key = "\"label\": \"A\"";
    const auto file = json.find(key);
    if (file == std::string::npos)
        return "<no file A>";
    const std::string textKey = "\"text\": \"";
    const auto start = json.find(textKey, file);
    if (start == std::string::npos)
        return "<no text>";
    const auto from = start + textKey.size();
    return json.substr(from, json.find('"', from) - from);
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
    EXPECT_TRUE(contains(state, "\"label\": \"A\", \"type\": \"text\", \"size\": 2000")) << state;
    EXPECT_TRUE(contains(state, "\"position\": \"middle\", \"mode\": \"a\", \"colour\": \"#40FFFF\"")) << state;
    if (GetParam().message.empty()) {
        EXPECT_GT(fileAText(state).size(), 10u) << state;
    } else {
        EXPECT_EQ(fileAText(state), GetParam().message) << state;
    }
    EXPECT_FALSE(contains(emulator.output(), "not understood")) << emulator.output();
    EXPECT_FALSE(contains(emulator.output(), "warning")) << emulator.output();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MarqueonToEmulator, ::testing::ValuesIn(runs), [](const auto& info) { return info.param.name; });

} // namespace
} // namespace signemu
