// Which reads confirm a frame, and whether an answer confirms it.
#pragma once

#include "delivery/frame_packets.h"

#include <string>
#include <vector>

namespace betabrite {

struct ReadBack {
    std::string what;     // "text file A", as reason lines name it
    std::string request;  // the read transmission's bytes
    std::string answerOf; // the start every answer to this read has: write code and label ("AA", "E$")
    std::string written;  // the payload an answer must carry for the write to count as delivered
    bool configuration = false;
    std::string address; // the two address characters the read goes to
};

// One read per text write (B), string write (G) and memory configuration (F$) in the frame,
// each with the frame's own type code and address; other packets are not checked.
std::vector<ReadBack> readBacksFor(const FramePackets& frame);

// Whether a reply from `replyAddress` may be the answer to this read. A sign answers from "00"
// (signs are said to whatever their own address) or from its own; a read sent to every sign
// ("00", or a "?" wildcard) may be answered from any address, one sent to one sign only from it.
bool answersFrom(const ReadBack& readBack, const std::string& replyAddress);

// Empty when `answer` confirms the write; otherwise how it differs, for a reason line.
std::string difference(const ReadBack& readBack, const std::string& answer);

} // namespace betabrite
