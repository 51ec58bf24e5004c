// Reading the process a UUCP lock file names, in the forms lock files are written: the ASCII
// number (ten characters, blank-padded, then a newline, or a blank and more words) and the
// native int of older programs. Anything that names no live process's number is a stale lock.
#include "transports/posix/uucp_lock_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

} // namespace
