/*
 * Decodes a byte stream of framed sign commands into changes to SignMemory and log lines. feed
 * runs bytes through a state machine: SOH starts a frame, a type code and a two-hex-digit address
 * decide whether the frame is for this sign, then each command starts with STX and ends at the
 * next STX, at ETX followed by a four-digit checksum, or at EOT. Completed commands go to execute,
 * which stores a text write ('A') into a configured text file or applies a memory configuration
 * ('E$') that replaces the whole file table. Counters record finished frames, memory changes and
 * stray bytes outside frames.
 */
#include "frame_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>

#include "byte_escape.h"
#include "hex_digits.h"
#include "text_parser.h"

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
// One configuration entry: label, type, protection, four hex size digits, then two bytes each of
// start and stop time, 1+1+1+4+2+2 bytes.
constexpr std::size_t configEntrySize = 11;

std::string hex4(unsigned value)
{
    char text[8];
    // Masked to 16 bits, so the text is always exactly four digits and fits the eight-byte buffer.
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

std::string one(char c) { return escapeBytes(std::string_view(&c, 1)); }

bool isPrintable(char c) { return c >= 0x20 && c < 0x7F; }

// A colour as one number, for quick comparison along a page.
static_assert(sizeof(Colour) == sizeof(std::uint32_t) && std::has_unique_object_representations_v<Colour>);
std::uint32_t colourKey(const Colour& colour)
{
    std::uint32_t key = 0;
    // The static_assert above rules out padding, so two colours with equal keys are equal colours.
    std::memcpy(&key, &colour, sizeof key);
    return key;
}

// The colours used on a page, in order of first use, for the log line.
// Colours are compared as numbers; only the few distinct ones are named.
std::string coloursOf(const Page& page)
{
    std::vector<Colour> used;
    std::vector<std::uint32_t> keys;
    const TextChar* c = page.chars.data();
    const TextChar* const end = c + page.chars.size();
    while (c != end) {
        const std::uint32_t key = colourKey(c->colour);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
            used.push_back(c->colour);
        }
        // Skip the rest of this colour's run.
        while (c != end && colourKey(c->colour) == key)
            ++c;
    }
    if (used.empty())
        return "no characters";
    // Example: a page in red then green reads "colours " followed by both names, joined by a
    // comma.
    std::string text = used.size() == 1 ? "colour " : "colours ";
    for (std::size_t i = 0; i < used.size(); ++i)
        text += (i ? ", " : "") + colourName(used[i]);
    return text;
}

// The page's text as the log shows it: escapeBytes(pageText(page)) in one pass.
std::string escapedText(const Page& page)
{
    std::string text(page.chars.size(), ' ');
    const TextChar* in = page.chars.data();
    char* out = text.data();
    for (char* const end = out + text.size(); out != end; ++out, ++in)
        *out = in->ch;
    // Page characters are printable; only a backslash needs escaping.
    return text.find('\\') == std::string::npos ? text : escapeBytes(text);
}

// Modes a, b and c are shown as sent; any other is logged with "(shown as hold)".
bool modeIsShown(const std::string& mode) { return mode == "a" || mode == "b" || mode == "c"; }

} // namespace

FrameDecoder::FrameDecoder(SignMemory& memory, Log log, unsigned ownAddress)
    : memory_(memory), log_(std::move(log)), ownAddress_(ownAddress)
{
}

void FrameDecoder::feed(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (state_ == State::command) {
            // Inside a command most bytes are plain data: take the whole run
            // up to the next framing byte at once.
            const std::size_t room = maxCommand - command_.size();
            const std::size_t limit = at + std::min(room, bytes.size() - at);
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            std::size_t end = at;
            unsigned sum = 0;
            // Framing bytes are SOH..EOT, 1 to 4: one unsigned comparison each.
            while (end<limit&& static_cast<unsigned char>(data[end] - 1)> 3)
                sum += data[end++];
            // An empty run means the byte is a framing byte or the command is full, and onByte
            // decides what happens.
            if (end > at) {
                command_.append(bytes.data() + at, end - at);
                sum_ += sum;
                at = end;
                continue;
            }
        }
        onByte(bytes[at++]);
    }
}

void FrameDecoder::endOfStream()
{
    // idle and skipToEot hold no unfinished command, so only the other states are worth a warning.
    if (state_ != State::idle && state_ != State::skipToEot) {
        log_("connection closed before EOT; unfinished command dropped");
    }
    reportStrayBytes();
    state_ = State::idle;
}

void FrameDecoder::onByte(char byte)
{
    // SOH restarts a frame from any state, even inside a command or a checksum, dropping whatever
    // was gathered; it is never data.
    if (byte == soh) {
        if (state_ != State::idle && state_ != State::skipToEot) {
            log_("transmission cut off before EOT; unfinished command dropped");
        }
        startFrame();
        return;
    }
    switch (state_) {
    case State::idle:
        // NUL bytes outside a frame are padding and are not counted as stray.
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
        // The address is checked as soon as exactly two bytes have arrived.
        if (address_.size() == 2)
            checkAddress();
        return;
    case State::expectStx:
        if (byte == stx) {
            beginCommand();
        } else {
            log_("expected STX after the address, got " + one(byte) + "; frame dropped");
            state_ = State::skipToEot;
        }
        return;
    case State::command:
        if (byte == stx) {
            // STX ends a command that has no checksum: it runs at once, and the next command
            // begins in the same frame.
            execute(command_);
            beginCommand();
        } else if (byte == etx) {
            // ETX is added to the sum, so the checksum covers STX through ETX.
            sum_ += static_cast<unsigned char>(byte);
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
            sum_ += static_cast<unsigned char>(byte);
        }
        return;
    case State::checksum:
        if (byte == stx || byte == eot) {
            log_("checksum cut short (" + escapeBytes(checksumDigits_) + "); command dropped");
            state_ = State::afterChecksum;
            // Fed again in afterChecksum, so the STX still starts the next command and the EOT
            // still ends the frame; the incomplete command is never run.
            onByte(byte);
            return;
        }
        checksumDigits_ += byte;
        if (checksumDigits_.size() == 4) {
            // The command runs, or is dropped, only after the fourth checksum digit.
            verifyChecksum();
            state_ = State::afterChecksum;
        }
        return;
    case State::afterChecksum:
        if (byte == stx) {
            beginCommand();
        } else if (byte == eot) {
            endFrame();
        } else {
            log_("expected STX or EOT after a checksum, got " + one(byte) + "; rest of frame dropped");
            state_ = State::skipToEot;
        }
        return;
    case State::skipToEot:
        if (byte == eot)
            state_ = State::idle;
        return;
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
    // The sum starts with STX's value; example: STX, 'A', 'A', ETX is 0x02+0x41+0x41+0x03,
    // checksum "0087".
    sum_ = static_cast<unsigned char>(stx);
    state_ = State::command;
}

void FrameDecoder::endFrame()
{
    // Counted only here, at EOT after a command or checksum; frames abandoned through skipToEot
    // are not counted.
    ++framesCompleted_;
    command_.clear();
    state_ = State::idle;
}

void FrameDecoder::checkAddress()
{
    const auto address = parseHex(address_);
    // Accepted for type 'Z' or the decoder's own type code, and address 0 or this sign's address,
    // so "00" reaches any sign; an address parseHex gives no value for is ignored.
    const bool typeOk = typeCode_ == 'Z' || typeCode_ == ownTypeCode;
    const bool addressOk = address && (*address == 0 || *address == ownAddress_);
    if (typeOk && addressOk) {
        state_ = State::expectStx;
        return;
    }
    log_("frame for sign type " + one(typeCode_) + " address " + escapeBytes(address_)
        + " is not for this sign; ignored");
    state_ = State::skipToEot;
}

void FrameDecoder::verifyChecksum()
{
    const auto given = parseHex(checksumDigits_);
    // Only the low 16 bits of the running sum are compared with the four digits.
    const unsigned expected = sum_ & 0xFFFFu;
    if (given && *given == expected) {
        execute(command_);
    } else {
        log_("checksum " + escapeBytes(checksumDigits_) + " does not match " + hex4(expected) + "; command dropped");
    }
}

void FrameDecoder::reportStrayBytes()
{
    if (strayBytes_ == 0)
        return;
    log_("skipped " + std::to_string(strayBytes_) + " stray byte(s) outside a frame");
    strayBytes_ = 0;
}

void FrameDecoder::execute(std::string_view command)
{
    if (command.empty()) {
        log_("empty command; skipped");
        return;
    }
    switch (command[0]) {
    case 'A':
        // The first byte picks the command; the rest is handed on without it.
        return writeText(command.substr(1));
    case 'E':
        return specialFunction(command.substr(1));
    default:
        log_("command " + one(command[0]) + " not understood; skipped " + std::to_string(command.size()) + " byte(s)");
    }
}

void FrameDecoder::writeText(std::string_view body)
{
    if (body.empty()) {
        log_("text write without a file label; skipped");
        return;
    }
    const char label = body[0];
    std::string_view data = body.substr(1);
    // Text goes only into a file that an earlier memory configuration created.
    const auto found = memory_.files.find(label);
    if (found == memory_.files.end()) {
        log_("warning: text for file " + one(label) + ", which is not configured, dropped ("
            + std::to_string(data.size()) + " bytes): the sign has no memory for it");
        return;
    }
    MemoryFile& file = found->second;
    if (file.type != FileType::text) {
        log_("warning: file " + one(label) + " is a " + fileTypeName(file.type)
            + " file, not a text file; text dropped");
        return;
    }
    // Data longer than the file's configured size is cut to it before parsing.
    if (data.size() > file.size) {
        log_("warning: text for file " + one(label) + " is " + std::to_string(data.size()) + " bytes, the file holds "
            + std::to_string(file.size) + "; cut to " + std::to_string(file.size) + " bytes");
        data = data.substr(0, file.size);
    }
    // All pages of the file are replaced, so earlier text is gone even when the new text has fewer
    // pages.
    ParsedText parsed = parseTextData(data);
    file.pages = std::move(parsed.pages);
    ++memoryChanges_;

    const std::size_t count = file.pages.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Page& page = file.pages[i];
        std::string line = "text file " + one(label);
        // Page numbers are logged only when the text holds more than one page.
        if (count > 1)
            line += " page " + std::to_string(i + 1) + " of " + std::to_string(count);
        line += ", " + positionName(page.position) + " line, mode " + modeName(page.mode);
        if (!modeIsShown(page.mode))
            line += " (shown as hold)";
        line += ", " + coloursOf(page) + ", " + std::to_string(page.chars.size()) + " bytes: " + escapedText(page);
        log_(line);
    }
    for (const auto& note : parsed.notes)
        log_("  file " + one(label) + ": " + note);
}

void FrameDecoder::specialFunction(std::string_view body)
{
    if (body.empty()) {
        log_("special function without a code; skipped");
        return;
    }
    if (body[0] == '$')
        return configureMemory(body.substr(1));
    log_("special function " + one(body[0]) + " not understood; skipped " + std::to_string(body.size()) + " byte(s)");
}

void FrameDecoder::configureMemory(std::string_view entries)
{
    // Example: 22 bytes are two entries, 21 bytes are refused; zero bytes are zero entries and
    // clear the memory.
    if (entries.size() % configEntrySize != 0) {
        log_("memory configuration of " + std::to_string(entries.size()) + " bytes is not whole "
            + std::to_string(configEntrySize) + "-byte entries; ignored: " + escapeBytes(entries));
        return;
    }
    // Built aside and moved in only after every entry passed, so a single bad entry leaves the
    // previous memory and its text untouched.
    SignMemory configured;
    std::vector<std::string> lines;
    std::set<char> labels;
    for (std::size_t at = 0; at < entries.size(); at += configEntrySize) {
        const std::string_view entry = entries.substr(at, configEntrySize);
        const auto reject = [&](const std::string& why) {
            log_("memory configuration entry " + escapeBytes(entry) + " " + why + "; whole configuration ignored");
        };
        MemoryFile file;
        file.label = entry[0];
        if (!isPrintable(file.label))
            return reject("has no printable file label");
        // A second entry for the same label rejects the whole configuration.
        if (!labels.insert(file.label).second)
            return reject("configures its file twice");
        switch (entry[1]) {
        case 'A':
            file.type = FileType::text;
            break;
        case 'B':
            file.type = FileType::string;
            break;
        case 'D':
            file.type = FileType::dots;
            break;
        default:
            return reject("has unknown file type " + one(entry[1]));
        }
        if (entry[2] != 'U' && entry[2] != 'L')
            return reject("has unknown protection " + one(entry[2]));
        file.locked = entry[2] == 'L';
        // Bytes 3 to 6 of the entry hold the size as four hex digits.
        const auto size = parseHex(entry.substr(3, 4));
        if (!size)
            return reject("has a size that is not four hex digits");
        file.size = *size;
        std::string line = "memory configured: file " + one(file.label) + " " + fileTypeName(file.type) + " ";
        if (file.type == FileType::dots) {
            // For a dots file the size is two numbers, high byte and low byte: "1020" logs as
            // 16x32 dots.
            line += std::to_string(file.size >> 8) + "x" + std::to_string(file.size & 0xFF) + " dots";
        } else {
            line += std::to_string(file.size) + " bytes";
        }
        line += file.locked ? " locked" : " unlocked";
        if (file.type == FileType::text) {
            // Start and stop times are kept only for text files; the pair "FF" "FF" is stored but
            // left out of the log.
            file.startTime = std::string(entry.substr(7, 2));
            file.stopTime = std::string(entry.substr(9, 2));
            if (file.startTime != "FF" || file.stopTime != "FF") {
                line += ", start " + escapeBytes(file.startTime) + " stop " + escapeBytes(file.stopTime);
            }
        }
        configured.files.emplace(file.label, std::move(file));
        lines.push_back(std::move(line));
    }
    // Replaces the whole memory, so files configured before lose their pages too.
    memory_ = std::move(configured);
    ++memoryChanges_;
    // An empty configuration leaves no files at all, and is logged as such.
    if (lines.empty())
        log_("memory configured: no files (memory cleared)");
    for (const auto& line : lines)
        log_(line);
}

} // namespace signemu
