#include "wire/frame_decoder.h"

#include <algorithm>
#include <utility>

#include "common/byte_escape.h"
#include "common/byte_runs.h"
#include "common/hex_digits.h"
#include "wire/reply_frame.h"

namespace signemu {
namespace {

constexpr char nul = 0x00;
constexpr char soh = 0x01;
constexpr char stx = 0x02;
constexpr char etx = 0x03;
constexpr char eot = 0x04;
static_assert(soh == 1 && stx == 2 && etx == 3 && eot == 4);
// Largest command: a full 0xFFFF-byte text file plus its command code and label.
constexpr std::size_t maxCommand = 0xFFFF + 8;

// The first framing byte (SOH, STX, ETX or EOT) at or after `from`, or
// bytes.size(). NUL, the only byte below them, is data inside a command.
std::size_t nextFramingByte(std::string_view bytes, std::size_t from)
{
    std::size_t at = firstByteBelow(bytes, from, eot + 1);
    while (at < bytes.size() && bytes[at] == nul)
        at = firstByteBelow(bytes, at + 1, eot + 1);
    return at;
}

} // namespace

FrameDecoder::FrameDecoder(SignMemory& memory, Log log, unsigned ownAddress)
    : log_(log), runner_(memory, std::move(log)), ownAddress_(ownAddress)
{
}

void FrameDecoder::setReply(Reply reply)
{
    // Answers leave as whole frames, as a sign on a serial line sends them.
    runner_.setReply([reply = std::move(reply)](std::string_view payload) { reply(replyFrame(payload)); });
}

void FrameDecoder::feed(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (state_ == State::command) {
            // Inside a command most bytes are plain data: take the whole run
            // up to the next framing byte at once.
            const std::size_t room = maxCommand - command_.size();
            const std::size_t end = nextFramingByte(bytes.substr(0, at + std::min(room, bytes.size() - at)), at);
            if (end > at) {
                command_.append(bytes.data() + at, end - at);
                at = end;
                continue;
            }
        }
        onByte(bytes[at++]);
    }
}

void FrameDecoder::endOfStream()
{
    if (state_ != State::idle && state_ != State::skipToEot) {
        log_("connection closed before EOT; unfinished command dropped");
    }
    reportStrayBytes();
    state_ = State::idle;
}

void FrameDecoder::dropAfterPause(long pauseMs)
{
    if (state_ != State::idle && state_ != State::skipToEot) {
        log_("no byte for " + std::to_string(pauseMs) + " ms inside a frame; unfinished command dropped");
    }
    command_.clear();
    state_ = State::idle;
}

void FrameDecoder::onByte(char byte)
{
    if (byte == soh) {
        if (state_ != State::idle && state_ != State::skipToEot) {
            log_("transmission cut off before EOT; unfinished command dropped");
        }
        startFrame();
        return;
    }
    switch (state_) {
    case State::idle:
        if (byte != nul)
            ++strayBytes_;
        return;
    case State::typeCode:
        typeCode_ = byte;
        address_.clear();
        state_ = State::address;
        return;
    case State::address:
        address_ += byte;
        if (address_.size() == 2)
            checkAddress();
        return;
    case State::expectStx:
        if (byte == stx) {
            beginCommand();
        } else {
            log_("expected STX after the address, got " + escapeByte(byte) + "; frame dropped");
            state_ = State::skipToEot;
        }
        return;
    case State::command:
        return commandByte(byte);
    case State::checksum:
        return checksumByte(byte);
    case State::afterChecksum:
        return afterChecksumByte(byte);
    case State::skipToEot:
        if (byte == eot)
            state_ = State::idle;
        return;
    }
}

void FrameDecoder::commandByte(char byte)
{
    if (byte == stx) {
        execute(command_);
        beginCommand();
    } else if (byte == etx) {
        checksumDigits_.clear();
        state_ = State::checksum;
    } else if (byte == eot) {
        execute(command_);
        endFrame();
    } else if (command_.size() >= maxCommand) {
        log_("command longer than " + std::to_string(maxCommand) + " bytes; frame dropped");
        command_.clear();
        state_ = State::skipToEot;
    } else {
        command_ += byte;
    }
}

void FrameDecoder::checksumByte(char byte)
{
    if (byte == stx || byte == eot) {
        // ETX straight before the next STX or the EOT: a command without a
        // checksum, as many senders close every command.
        if (checksumDigits_.empty()) {
            execute(command_);
        } else {
            log_("checksum cut short (" + escapeBytes(checksumDigits_) + "); command dropped");
        }
        state_ = State::afterChecksum;
        onByte(byte);
        return;
    }
    checksumDigits_ += byte;
    if (checksumDigits_.size() == 4) {
        verifyChecksum();
        state_ = State::afterChecksum;
    }
}

void FrameDecoder::afterChecksumByte(char byte)
{
    if (byte == stx) {
        beginCommand();
    } else if (byte == eot) {
        endFrame();
    } else {
        log_("expected STX or EOT after a checksum, got " + escapeByte(byte) + "; rest of frame dropped");
        state_ = State::skipToEot;
    }
}

void FrameDecoder::startFrame()
{
    reportStrayBytes();
    command_.clear();
    state_ = State::typeCode;
}

void FrameDecoder::beginCommand()
{
    command_.clear();
    state_ = State::command;
}

void FrameDecoder::endFrame()
{
    ++framesCompleted_;
    command_.clear();
    state_ = State::idle;
}

void FrameDecoder::checkAddress()
{
    // 'Z', '?', '!' and 'z' address all signs, '1' the one-line signs (this is one); '^' is this sign's family.
    const bool typeOk = typeCode_ == 'Z' || typeCode_ == '?' || typeCode_ == '!' || typeCode_ == 'z' || typeCode_ == '1'
        || typeCode_ == ownTypeCode;
    // Two hex digits, 00 for every sign; '?' stands for any one digit.
    const std::string own = hexText(ownAddress_, 2);
    bool broadcast = true;
    bool mine = true;
    for (std::size_t i = 0; i < 2; ++i) {
        char digit = address_[i];
        if (digit >= 'a' && digit <= 'f')
            digit = static_cast<char>(digit - 'a' + 'A');
        const bool hex = (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F');
        broadcast = broadcast && digit == '0';
        mine = mine && (digit == '?' || (hex && digit == own[i]));
    }
    if (typeOk && (broadcast || mine)) {
        state_ = State::expectStx;
        if (typeCode_ == 'z') {
            // This type first lays memory out as 26 text files A..Z of 150 bytes.
            std::string layout = "E$";
            for (char label = 'A'; label <= 'Z'; ++label)
                layout += std::string(1, label) + "AU0096FFFF";
            execute(layout);
        }
        return;
    }
    log_("frame for sign type " + escapeByte(typeCode_) + " address " + escapeBytes(address_)
        + " is not for this sign; ignored");
    state_ = State::skipToEot;
}

void FrameDecoder::verifyChecksum()
{
    const auto given = parseHex(checksumDigits_);
    // The sum runs from the STX to the ETX, both included.
    unsigned sum = static_cast<unsigned char>(stx) + static_cast<unsigned char>(etx);
    for (const char byte : command_)
        sum += static_cast<unsigned char>(byte);
    const unsigned expected = sum & 0xFFFFu;
    if (given && *given == expected) {
        execute(command_);
    } else {
        log_("checksum " + escapeBytes(checksumDigits_) + " does not match " + hexText(expected, 4)
            + "; command dropped");
    }
}

void FrameDecoder::reportStrayBytes()
{
    if (strayBytes_ == 0)
        return;
    log_("skipped " + std::to_string(strayBytes_) + " stray byte(s) outside a frame");
    strayBytes_ = 0;
}

} // namespace signemu
