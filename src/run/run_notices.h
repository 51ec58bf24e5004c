#pragma once

#include <cstddef>
#include <optional>

#include "common/byte_string.h"
#include "protocol/display_properties.h"

// Lines on standard error beside the report, which itself stays as it is:
// what the sign will make of the message, and what did not happen when a run
// failed. Each starts with "marqueon: ".

// Where the first well-formed UTF-8 sequence of more than one byte starts
// (counted from 0), and how many there are; none in plain ASCII or 8-bit text.
struct Utf8Sequences {
    std::size_t count = 0;
    std::size_t firstAt = 0;
};
Utf8Sequences findUtf8Sequences(const ByteString& text);

// Before the frames go out: one line when the message is longer than text
// file A keeps, one when it holds UTF-8 sequences (the sign has a character
// table of its own and shows each of their bytes as a character).
void warnAboutMessage(const DisplayProperties& properties);

// What each frame's write gave; a run that failed says why in one last line.
struct SendOutcome {
    bool linkOpen = false;
    bool configurationTaken = false;
    bool textTaken = false;
};

// The line for a failed run, or nothing when the message reached the sign.
std::optional<const char*> failureLine(const SendOutcome& outcome);
void tellFailure(const SendOutcome& outcome);
