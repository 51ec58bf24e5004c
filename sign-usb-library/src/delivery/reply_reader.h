// The sign's answers to reads, picked out of whatever arrives on the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace betabrite {

struct Reply {
    // A sign closes every answer with ETX and four hex digits of its sum; an answer without
    // them (cut short, or not a sign's) cannot be checked, so it confirms nothing either.
    enum class Checksum { right, wrong, missing };
    std::string address; // the two address characters after the type code
    std::string payload; // from the echoed write code up to ETX (up to EOT without one)
    Checksum checksum = Checksum::right;
};

// Collects bytes and hands out each complete answer: NULs, SOH, "0", two address characters,
// STX, payload, ETX, four-hex-digit checksum, EOT. Noise between answers is skipped,
// and so is any transmission of another type code: a sign answers with type "0" only, while a
// line that echoes gives back our own frames with the type code we sent. It never holds more
// than one answer's worth of bytes, however much a peer sends.
class ReplyReader {
public:
    static constexpr std::size_t largestReply = 70000; // a text file of 64 KiB and its framing

    void add(const std::string& bytes);
    std::optional<Reply> next();
    // True once a peer sent more than any answer may hold without ending it.
    bool overlong() const { return overlong_; }
    // True while part of an answer has come and its EOT has not.
    bool partway() const { return !pending_.empty(); }

private:
    std::string pending_;
    bool overlong_ = false;
};

} // namespace betabrite
