// The serial face's pace against the loop that polls it: whatever the face leaves out of a
// poll because the line is still carrying earlier bytes, the loop's timeout must bring it
// back as soon as the line is free, however late in the turn the timeout is asked for.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "faces/serial_sender.h"
#include "wire/busy_sign.h"

namespace signemu {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

// A read of the memory table: 13 bytes, more than the 9 a 9600-baud line carries in a 10 ms turn.
const std::string tableRead = "\0\0\0\0\0\x01Z00\x02"
                              "F$\x04"s;

struct PacedFace {
    std::string folder = [] {
        char pattern[] = "/tmp/sign-emulator-pace-XXXXXX";
        return std::string(::mkdtemp(pattern) != nullptr ? pattern : "/nonexistent");
    }();
    SignMemory memory = SignMemory::powerOn();
    std::string log;
    BusySign busy{0ms, [this](const std::string& line) { log += line + "\n"; }};
    SerialSender sender{memory, busy, 0, 1000ms, SerialLine{}, [this](const std::string& line) { log += line + "\n"; }};
    int client = -1;

    PacedFace()
    {
        std::string error;
        if (sender.open(folder + "/ttySign", error))
            client = ::open((folder + "/ttySign").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~PacedFace()
    {
        if (client >= 0)
            ::close(client);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // One turn of the loop as main/ runs it: what to watch, how long it may sleep, the poll.
    void turn()
    {
        pollfd watched{sender.fd(), sender.events(), 0};
        if (::poll(&watched, 1, sender.msToNextPause(1000)) > 0)
            sender.serve(watched.revents);
    }
};

// Each case holds the face's turn back at a point where it is still pacing (input mid-frame, or
// an answer going out), lets the line come free before the timeout is asked for, and expects the
// loop to be woken at once rather than a second later.
TEST(SerialPace, ALineThatCameFreeInTheTurnWakesTheLoopAtOnce)
{
    int checked = 0;
    for (int attempt = 0; attempt < 50 && checked < 5; ++attempt) {
        PacedFace face;
        ASSERT_GE(face.client, 0) << face.log;
        ASSERT_EQ(::write(face.client, tableRead.data(), tableRead.size()), static_cast<ssize_t>(tableRead.size()));
        // Take the first turn's bytes, then ask what to watch while the line still carries them.
        pollfd watched{face.sender.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&watched, 1, 5000), 1);
        face.sender.serve(POLLIN);
        if ((face.sender.events() & POLLIN) != 0)
            continue; // this machine was too slow to ask within the turn; try again
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(face.sender.msToNextPause(1000), 0) << "the line came free 20 ms ago";
        ++checked;
        // The rest of the read arrives and is answered: the answer leaves a turn at a time.
        for (const auto until = std::chrono::steady_clock::now() + 5s;
             face.log.find("read of memory configuration answered") == std::string::npos
             && std::chrono::steady_clock::now() < until;) {
            face.turn();
        }
        ASSERT_NE(face.log.find("read of memory configuration answered"), std::string::npos) << face.log;
        EXPECT_EQ(face.log.find("unfinished command dropped"), std::string::npos) << face.log;
        if ((face.sender.events() & POLLOUT) != 0)
            continue;
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(face.sender.msToNextPause(1000), 0) << "the answer's next bytes were due 20 ms ago";
    }
    EXPECT_GT(checked, 0) << "never asked within a turn";
}

} // namespace
} // namespace signemu
