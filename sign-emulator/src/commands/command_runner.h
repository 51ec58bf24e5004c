#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "memory/sign_memory.h"

namespace signemu {

// Carries out one whole command (the bytes between STX and ETX/EOT) on the
// sign's memory, as the sign does: writes change the memory, reads are
// answered through the reply sink when the link has a way back. Each family
// of commands lives in a file of its own: text, strings, pictures, special
// functions, the memory configuration and reads.
class CommandRunner {
public:
    using Log = std::function<void(const std::string&)>;
    // Gets the payload of an answer (command code, label, data); the wire frames it.
    using Reply = std::function<void(std::string_view)>;
    using HostClock = std::function<std::time_t()>;

    CommandRunner(SignMemory& memory, Log log);

    // Where answers to reads go; unset: reads are logged, not answered.
    void setReply(Reply reply) { reply_ = std::move(reply); }
    // The host time the sign's clock runs from (tests fix it).
    void setHostClock(HostClock clock) { hostClock_ = std::move(clock); }

    void run(std::string_view command);

    // Bumped whenever the memory's contents change.
    unsigned long changes() const { return changes_; }

private:
    void changed(bool restartDisplay);
    void carryOut(char code, std::string_view body);
    // One line when the display goes blank or shows text again.
    void noteDisplay();
    void answer(const std::string& what, std::string_view payload);

    // text_commands.cpp
    void writeText(std::string_view body);
    MemoryFile* textFileFor(char label, std::size_t length);
    void releasePriority();
    // string_commands.cpp
    void writeString(std::string_view body);
    // picture_commands.cpp
    void writePicture(std::string_view body);
    void storeBigPicture(char command, std::string_view body);
    // special_functions.cpp
    void specialFunction(std::string_view body);
    void setTime(std::string_view digits);
    void setDate(std::string_view digits);
    void setWeekday(std::string_view digit);
    void setTimeFormat(std::string_view code);
    void setSpeaker(std::string_view code);
    void noteTable(char code, std::string_view data);
    // memory_configuration.cpp
    void configureMemory(std::string_view entries);
    void runSequence(std::string_view body);
    // read_commands.cpp
    void readText(std::string_view body);
    void readString(std::string_view body);
    void readPicture(std::string_view body);
    void readSpecial(std::string_view body);

    SignMemory& memory_;
    Log log_;
    Reply reply_;
    HostClock hostClock_;
    unsigned long changes_ = 0;
};

} // namespace signemu
