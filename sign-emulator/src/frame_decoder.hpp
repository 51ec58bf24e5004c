#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "sign_memory.hpp"

namespace signemu {

// The sign's own type code: a full-matrix sign. "Z" (all signs) is accepted too.
inline constexpr char kOwnTypeCode = '^';

// Reads a byte stream the way the sign reads its input line: sync NULs, SOH,
// type code, address, then STX-separated commands until EOT, each optionally
// closed by ETX and a checksum. Bytes may arrive in any chunks; decoded
// commands change `memory` and each one produces a log line.
class FrameDecoder {
public:
    using Log = std::function<void(const std::string&)>;

    FrameDecoder(SignMemory& memory, Log log, unsigned own_address = 0);

    void feed(std::string_view bytes);
    // The connection ended: anything unfinished is reported and dropped.
    void end_of_stream();

    // Frames addressed to this sign that reached their EOT.
    unsigned long frames_completed() const { return frames_completed_; }
    // Bumped whenever the memory's contents change.
    unsigned long memory_changes() const { return memory_changes_; }

private:
    enum class State { Idle, TypeCode, Address, ExpectStx, Command, Checksum, AfterChecksum, SkipToEot };

    void on_byte(char byte);
    void start_frame();
    void begin_command();
    void end_frame();
    void check_address();
    void verify_checksum();
    void report_stray_bytes();

    void execute(std::string_view command);
    void write_text(std::string_view body);
    void special_function(std::string_view body);
    void configure_memory(std::string_view entries);

    SignMemory& memory_;
    Log log_;
    unsigned own_address_;
    State state_ = State::Idle;
    char type_code_ = 0;
    std::string address_;
    std::string command_;
    std::string checksum_digits_;
    unsigned sum_ = 0;
    std::size_t stray_bytes_ = 0;
    unsigned long frames_completed_ = 0;
    unsigned long memory_changes_ = 0;
};

} // namespace signemu
