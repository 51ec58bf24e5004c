// The emulator's output files are replaced whole, and never through something
// another user planted beside them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "outputs/replace_file.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using testing::EmulatorProcess;
using testing::readFile;
using testing::TempFolder;

// Text of the file another user owns; each check that nothing was written through a plant compares
// against it.
const std::string victimText = "someone else's file";

// What a second user leaves beside the target before the emulator writes it.
struct Plant {
    std::string name;
    void (*plant)(const TempFolder& folder, const std::string& target);
};

void symlinkAtPartName(const TempFolder& folder, const std::string& target)
{
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (target + ".part").c_str()), 0) << std::strerror(errno);
}
void regularFileAtPartName(const TempFolder&, const std::string& target)
{
    // Read-only, so if this .part survives, its content must still be victimText.
    std::ofstream(target + ".part") << victimText;
    ::chmod((target + ".part").c_str(), 0444);
}
void symlinkAtTarget(const TempFolder& folder, const std::string& target)
{
    // The target name itself links to the victim; replacement must swap the link for a new file,
    // not write through it.
    ASSERT_EQ(::symlink((folder / "victim").c_str(), target.c_str()), 0) << std::strerror(errno);
}

const std::vector<Plant> plants = {
    {"symlink_beside_the_target", symlinkAtPartName},
    {"regular_file_beside_the_target", regularFileAtPartName},
    {"symlink_as_the_target", symlinkAtTarget},
};

std::ostream& operator<<(std::ostream& out, const Plant& plant) { return out << plant.name; }

// Sorted, so listings taken at different times compare equal whatever order the directory yields.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PlantedFile : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantedFile, IsNeitherFollowedNorReused)
{
    TempFolder folder;
    std::ofstream(folder / "victim") << victimText;
    const std::string target = folder / "state.json";
    GetParam().plant(folder, target);
    // Taken after planting, so the planted entry counts as expected and only new names show as
    // leftovers.
    const auto before = namesIn(folder.path());

    // Two rounds: the second replaces the file the first left, so an existing target is covered
    // too.
    for (const std::string& content : {"first"s, "second"s}) {
        std::string error;
        ASSERT_TRUE(replaceFile(target, content, error)) << error;
        EXPECT_EQ(readFile(target), content);
    }

    EXPECT_EQ(readFile(folder / "victim"), victimText);
    struct stat info {};
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the target must be a file of our own now";
    // Only owner read and write bits, whichever plant was used.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    if (std::filesystem::is_regular_file(target + ".part")) {
        EXPECT_EQ(readFile(target + ".part"), victimText);
    }
    auto after = namesIn(folder.path());
    auto expected = before;
    // The symlink-as-target plant already holds the name state.json. The other plants gain it,
    // e.g. {state.json.part, victim} becomes {state.json, state.json.part, victim}.
    if (std::find(expected.begin(), expected.end(), "state.json") == expected.end())
        expected.push_back("state.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected) << "no temporary file may be left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedFile, ::testing::ValuesIn(plants), [](const auto& info) { return info.param.name; });

TEST(ReplaceFile, FailureLeavesNoStrayFile)
{
    TempFolder folder;
    // A directory at the target name means no file can be put there. The call must fail, name the
    // failure, and leave only "taken" behind.
    std::filesystem::create_directory(folder / "taken");
    std::string error;
    EXPECT_FALSE(replaceFile(folder / "taken", "bytes", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"taken"});
}

// The same through the program: a symlink planted where the old fixed
// temporary name was must not carry the state JSON or the snapshot into
// another file.
TEST(OutputFiles, ProgramWritesNothingThroughPlantedSymlinks)
{
    TempFolder folder;
    std::ofstream(folder / "victim") << victimText;
    const std::string socket = folder / "sign.sock";
    const std::string json = folder / "v.json";
    const std::string png = folder / "v.png";
    // Both output files get a symlink at their .part name before the emulator starts.
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (json + ".part").c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (png + ".part").c_str()), 0) << std::strerror(errno);
    EmulatorProcess emulator(
        {"--headless", "--socket", socket, "--state-json", json, "--snapshot", png, "--exit-after", "1"},
        folder / "out.txt");
    ASSERT_TRUE(emulator.waitUntilListening()) << emulator.output();
    // One framed packet whose text is HELLO; the state JSON written afterwards must contain it.
    ASSERT_TRUE(testing::sendToSign(socket,
        "\0\0\0\0\0\x01Z00\x02"
        "AAHELLO\x04"s));
    ASSERT_EQ(emulator.waitForExit(), 0) << emulator.output();
    EXPECT_EQ(readFile(folder / "victim"), victimText);
    EXPECT_NE(readFile(json).find("HELLO"), std::string::npos);
    // Bytes 1 to 3 of a PNG file's signature spell PNG, so the snapshot went to its own file.
    EXPECT_EQ(readFile(png).substr(1, 3), "PNG");
}

} // namespace
} // namespace signemu
