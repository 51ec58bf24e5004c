// The advice after "permission denied" and "no sign attached", from the facts
// of a machine laid out in a scratch folder: rule files, a group file, a
// listening socket.
#include "transports/usb/access_advice.h"
#include "transports/usb/emulator_nearby.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using betabrite::AccessPlaces;
using betabrite::Asker;

// The group id used for plugdev in these tests. It matches the "plugdev:x:46" lines in the group
// texts below.
constexpr gid_t plugdev = 46;

// Lays out a scratch root with etc, run and usr rule folders and a group file path. The advice
// code then reads those places instead of the real system ones.
class Machine : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in the buffer itself, so the pattern becomes the unique
        // folder's name.
        char pattern[] = "/tmp/betabrite-advice-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* folder : {"etc", "run", "usr"})
            fs::create_directories(root_ / folder);
        // The rule folders go in the order etc, run, usr. The override and masking cases below
        // depend on that order.
        places_ = {
            {(root_ / "etc").string(), (root_ / "run").string(), (root_ / "usr").string()}, (root_ / "group").string()};
    }
    // Removes everything a case left behind, including FIFOs, symlinks and sockets.
    void TearDown() override { fs::remove_all(root_); }

public:
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // code under test reads it. The method is public so the case lambdas can call it.
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    fs::path rule(const char* folder) const { return root_ / folder / betabrite::udevRuleName; }

protected:
    // Gathers the facts from the scratch places for the given asker and renders the advice text.
    std::string advice(const Asker& asker) const
    {
        return betabrite::permissionAdvice(betabrite::gatherAccessFacts(places_, asker));
    }

    fs::path root_;
    AccessPlaces places_;
};

// One row of the table: the layout runs inside the test body, then the advice is checked against
// the says and notSays substrings.
struct AccessCase {
    const char* name;
    std::function<void(Machine&, const fs::path& root)> layout;
    Asker asker;
    std::vector<std::string> says;    // each part of the advice
    std::vector<std::string> notSays; // advice that does not apply here
};

// gtest prints the case by its name instead of dumping its bytes.
void PrintTo(const AccessCase& c, std::ostream* out) { *out << c.name; }

class PermissionAdvice : public Machine, public testing::WithParamInterface<AccessCase> {};

TEST_P(PermissionAdvice, SaysOnlyWhatApplies)
{
    // The layout must run before advice() reads the files.
    GetParam().layout(*this, root_);
    const std::string text = advice(GetParam().asker);
    for (const std::string& part : GetParam().says)
        EXPECT_NE(text.find(part), std::string::npos) << "missing \"" << part << "\" in: " << text;
    for (const std::string& part : GetParam().notSays)
        EXPECT_EQ(text.find(part), std::string::npos) << "\"" << part << "\" does not apply: " << text;
}

const std::string ruleText = "SUBSYSTEM==\"usb\", TAG+=\"uaccess\"\n";
// The group named alicex makes sure that a group whose name only begins with alice does not count.
const std::string groupWithAlice = "root:x:0:\nplugdev:x:46:bob,alice\nalicex:x:1001:\n";
// alicex in plugdev's member list must not be taken for alice, so matching member names by prefix
// would fail here.
const std::string groupWithoutAlice = "root:x:0:\nplugdev:x:46:bob,alicex\n";
// The asker's name, primary group id and session group ids. Neither of alice's sets here includes
// plugdev.
const Asker aliceWithoutGroup{"alice", 1000, {1000}};
const Asker aliceWithGroup{"alice", 1000, {1000, plugdev}};

// Returns a layout that writes the rule into the given folder and the given text as the group
// file.
auto withRule(const char* folder, const std::string& group)
{
    return [folder, group](Machine& machine, const fs::path& root) {
        Machine::write(machine.rule(folder), ruleText);
        Machine::write(root / "group", group);
    };
}

INSTANTIATE_TEST_SUITE_P(Machines, PermissionAdvice,
    testing::Values(
        AccessCase{"NoRule", [](Machine&, const fs::path& root) { Machine::write(root / "group", groupWithAlice); },
            aliceWithGroup, {"udev rule is not installed", "/etc/udev/rules.d", "udevadm control --reload"},
            {"plugdev", "log in again"}},
        AccessCase{"PackageRuleUserNotInGroup", withRule("usr", groupWithoutAlice), aliceWithoutGroup,
            {"installed (", "/usr/70-betabrite-sign.rules", "'sudo adduser alice plugdev'", "log in again"},
            {"not installed", "newgrp"}},
        AccessCase{"EtcRuleAddedToGroupSinceLogin", withRule("etc", groupWithAlice), aliceWithoutGroup,
            {"/etc/70-betabrite-sign.rules", "alice is in group plugdev", "log in again", "newgrp plugdev"},
            {"adduser", "not installed"}},
        AccessCase{"InGroupAndSessionHasIt", withRule("usr", groupWithAlice), aliceWithGroup,
            {"this session is in group plugdev", "replug the sign"}, {"adduser", "log in again", "not installed"}},
        AccessCase{"PlugdevIsThePrimaryGroup", withRule("usr", groupWithoutAlice), Asker{"alice", plugdev, {1000}},
            {"alice is in group plugdev", "log in again"}, {"adduser"}},
        AccessCase{"NoPlugdevGroup", withRule("usr", "root:x:0:\n"), aliceWithoutGroup,
            {"there is no group plugdev", "groupadd --system plugdev"}, {"adduser", "not installed"}},
        AccessCase{"EtcOverridesThePackage",
            [](Machine& m, const fs::path& root) {
                // Both folders hold the rule, and the advice must name only the copy in etc.
                withRule("usr", groupWithAlice)(m, root);
                withRule("etc", groupWithAlice)(m, root);
            },
            aliceWithGroup, {"/etc/70-betabrite-sign.rules"}, {"/usr/70-betabrite-sign.rules"}},
        AccessCase{"MaskedByALinkToDevNull",
            [](Machine& m, const fs::path& root) {
                withRule("usr", groupWithAlice)(m, root);
                // A symlink to /dev/null in etc hides the rule in usr, so neither plugdev nor "is
                // installed" may appear.
                fs::create_symlink("/dev/null", m.rule("etc"));
            },
            aliceWithGroup, {"/etc/70-betabrite-sign.rules masks the sign's udev rule", "remove it"},
            {"plugdev", "is installed"}},
        AccessCase{"MaskedByAnEmptyFile",
            [](Machine& m, const fs::path& root) {
                withRule("usr", groupWithAlice)(m, root);
                // An empty file in run masks the rule in the same way.
                Machine::write(m.rule("run"), "");
            },
            aliceWithGroup, {"/run/70-betabrite-sign.rules masks"}, {"is installed"}},
        // A group file that would never end (a FIFO nobody writes) is not read.
        AccessCase{"GroupFileIsAFifo",
            [](Machine& m, const fs::path& root) {
                Machine::write(m.rule("usr"), ruleText);
                // If the FIFO were read it would block forever, so the expected advice treats the
                // group as absent.
                ASSERT_EQ(mkfifo((root / "group").c_str(), 0600), 0);
            },
            aliceWithGroup, {"there is no group plugdev"}, {}},
        // A user name is shown escaped, never raw on the terminal.
        AccessCase{"UserNameWithAnEscape", withRule("usr", groupWithoutAlice), Asker{"al\x1b[2Jice", 1000, {1000}},
            {"al\\x1B[2Jice"}, {"\x1b"}}),
    [](const auto& info) { return info.param.name; });

// The real places: udev's folders from the highest precedence to the lowest, and the system group
// file.
TEST(SystemAccessPlaces, AreTheFoldersUdevReads)
{
    const AccessPlaces& places = betabrite::systemAccessPlaces();
    EXPECT_EQ(places.ruleFolders,
        (std::vector<std::string>{
            "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}));
    EXPECT_EQ(places.groupFile, "/etc/group");
}

// A listening socket at the path, owned by this user.
int listenAt(const fs::path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Points XDG_RUNTIME_DIR at the scratch root so the default socket path lands there. TearDown
// restores the earlier value, or removes the variable if there was none.
class EmulatorNearby : public Machine {
protected:
    void SetUp() override
    {
        Machine::SetUp();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        oldRuntime_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    void TearDown() override
    {
        if (oldRuntime_)
            setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        Machine::TearDown();
    }
    fs::path socket() const { return root_ / "sign-emulator.sock"; }
    std::optional<std::string> oldRuntime_;
};

TEST_F(EmulatorNearby, ListeningAtTheDefaultSocketSaysHowToSendThere)
{
    // While the listener is open, the hint must name the path twice: where the sign listens and
    // the setting to use.
    const int listener = listenAt(socket());
    ASSERT_GE(listener, 0);
    EXPECT_EQ(betabrite::emulatorNearbyHint(),
        "; an emulated sign is listening at " + socket().string()
            + ": to send there, set BETABRITE_SIGN_SOCKET=" + socket().string());
    close(listener);
}

TEST_F(EmulatorNearby, AStaleSocketAFileOrNothingSaysNothing)
{
    EXPECT_EQ(betabrite::emulatorNearbyHint(), "") << "nothing there";
    // Once the listener is closed, the socket file stays on disk with nobody accepting, and the
    // hint must still be empty.
    const int listener = listenAt(socket());
    ASSERT_GE(listener, 0);
    close(listener);
    EXPECT_EQ(betabrite::emulatorNearbyHint(), "") << "a socket nobody listens on";
    // The stale socket is removed first, so the plain file can take its place.
    fs::remove(socket());
    write(socket(), "not a socket");
    EXPECT_EQ(betabrite::emulatorNearbyHint(), "") << "a plain file";
}

TEST_F(EmulatorNearby, DefaultSocketFollowsTheEmulatorsOwnChoice)
{
    EXPECT_EQ(betabrite::defaultEmulatorSocket(), socket().string());
    // A relative runtime folder gives no default at all. An empty one falls back to a per-user
    // folder under /tmp named with the uid.
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ(betabrite::defaultEmulatorSocket(), std::nullopt);
    setenv("XDG_RUNTIME_DIR", "", 1);
    EXPECT_EQ(
        betabrite::defaultEmulatorSocket(), "/tmp/sign-emulator-" + std::to_string(getuid()) + "/sign-emulator.sock");
}

} // namespace
