// Reading the process a UUCP lock file names, in the forms lock files are written: the ASCII
// number (ten characters, blank-padded, then a newline, or a blank and more words) and the
// native int of older programs. Anything that names no live process's number is a stale lock.
#include "transports/posix/uucp_lock_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string binary(int value)
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

struct LockContents {
    std::string name;
    std::string contents;
    pid_t owner; // 0: names no process
};

TEST(UucpLockFile, NamesTheProcessOrNone)
{
    const LockContents cases[] = {
        {"padded with a newline", "      1234\n", 1234},
        {"no padding, no newline", "1234", 1234},
        {"followed by words", "      4321 minicom alice\n", 4321},
        {"a carriage return too", "  77\r\n", 77},
        {"old binary", binary(31337), 31337},
        {"old binary, one digit's code", binary('1'), '1'},
        {"largest pid_t", "2147483647\n", 2147483647},
        {"zero", "         0\n", 0},
        {"negative", "        -1\n", 0},
        {"plus sign", "+1234\n", 0},
        {"binary negative", binary(-5), 0},
        {"binary zero", binary(0), 0},
        {"wraps to 1", "4294967297\n", 0},
        {"one past pid_t", "2147483648\n", 0},
        {"huge", "99999999999999999999999999\n", 0},
        {"junk", "junk\n", 0},
        {"digits then junk", "1234abc\n", 0},
        {"empty", "", 0},
        {"blanks only", "          \n", 0},
        {"a NUL after the digits", std::string("1234\0\n", 6), 0},
    };
    for (const LockContents& lock : cases)
        EXPECT_EQ(betabrite::uucpLockOwner(lock.contents), lock.owner) << lock.name;
}

// A live process this user may not signal (kill says EPERM: another user's), or 0 when none.
pid_t processOfAnotherUser()
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    pid_t found = 0;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && kill(pid, 0) != 0 && errno == EPERM) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

const std::string cannotBecomeNobody = "cannot become nobody";

// uucpLockHolder(path) as the user nobody sees it, from a child process that became nobody.
std::string holderAsNobody(const std::string& path)
{
    int ends[2];
    if (pipe(ends) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const uid_t nobody = 65534;
        const gid_t nogroup = 65534;
        std::string said = cannotBecomeNobody;
        if (setgroups(0, nullptr) == 0 && setresgid(nogroup, nogroup, nogroup) == 0
            && setresuid(nobody, nobody, nobody) == 0)
            said = betabrite::uucpLockHolder(path);
        const bool written = write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(written ? 0 : 1);
    }
    close(ends[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return said;
}

// A lock naming another user's live process is held, though that process may not be signalled
// (kill says EPERM): it is a program at the line, not a stale file. Root may signal anyone, so as
// root the look is taken by a child that became nobody, and the lock names this (root's) process.
TEST(UucpLockHolder, AnotherUsersLiveProcessHoldsTheLine)
{
    const bool root = geteuid() == 0;
    const pid_t owner = root ? getpid() : processOfAnotherUser();
    if (owner <= 0)
        GTEST_SKIP() << "no process of another user runs here";
    const std::string name = "ttyBetabriteLockTest" + std::to_string(getpid());
    const std::string lockPath = "/var/lock/LCK.." + name;
    const int fd = open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        GTEST_SKIP() << "cannot make " << lockPath << ": " << std::strerror(errno);
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(owner));
    const bool written = write(fd, text, 11) == 11;
    close(fd);

    const std::string device = "/dev/" + name; // no such device: the lock is found by its name
    const std::string holder = root ? holderAsNobody(device) : betabrite::uucpLockHolder(device);
    unlink(lockPath.c_str());
    if (holder == cannotBecomeNobody)
        GTEST_SKIP() << "root here cannot become nobody (no CAP_SETUID or CAP_SETGID) to meet another user's process";
    ASSERT_TRUE(written);
    EXPECT_EQ(holder, "process " + std::to_string(owner) + " holds it (lock file " + lockPath + ")");
}

} // namespace
