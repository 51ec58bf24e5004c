#include "frame_decoder.hpp"

#include <cstdio>
#include <set>
#include <utility>

#include "byte_escape.hpp"
#include "hex_digits.hpp"
#include "text_parser.hpp"

namespace signemu {
namespace {

constexpr char kNul = 0x00;
constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEot = 0x04;
// Largest command: a full 0xFFFF-byte text file plus its command code and label.
constexpr std::size_t kMaxCommand = 0xFFFF + 8;
constexpr std::size_t kConfigEntrySize = 11;

std::string hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

std::string one(char c) { return escape_bytes(std::string_view(&c, 1)); }

bool is_printable(char c) { return c >= 0x20 && c < 0x7F; }

// The colours used on a page, in order of first use, for the log line.
std::string colours_of(const Page& page)
{
    std::vector<std::string> names;
    for (const auto& c : page.chars) {
        std::string name = colour_name(c.colour);
        if (names.empty() || names.back() != name) {
            bool seen = false;
            for (const auto& n : names)
                seen = seen || n == name;
            if (!seen)
                names.push_back(std::move(name));
        }
    }
    if (names.empty())
        return "no characters";
    std::string text = names.size() == 1 ? "colour " : "colours ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    return text;
}

bool mode_is_shown(const std::string& mode) { return mode == "a" || mode == "b" || mode == "c"; }

} // namespace

FrameDecoder::FrameDecoder(SignMemory& memory, Log log, unsigned own_address)
    : memory_(memory), log_(std::move(log)), own_address_(own_address)
{
}

void FrameDecoder::feed(std::string_view bytes)
{
    for (const char byte : bytes)
        on_byte(byte);
}

void FrameDecoder::end_of_stream()
{
    if (state_ != State::Idle && state_ != State::SkipToEot) {
        log_("connection closed before EOT; unfinished command dropped");
    }
    report_stray_bytes();
    state_ = State::Idle;
}

void FrameDecoder::on_byte(char byte)
{
    if (byte == kSoh) {
        if (state_ != State::Idle && state_ != State::SkipToEot) {
            log_("transmission cut off before EOT; unfinished command dropped");
        }
        start_frame();
        return;
    }
    switch (state_) {
    case State::Idle:
        if (byte != kNul)
            ++stray_bytes_;
        return;
    case State::TypeCode:
        type_code_ = byte;
        address_.clear();
        state_ = State::Address;
        return;
    case State::Address:
        address_ += byte;
        if (address_.size() == 2)
            check_address();
        return;
    case State::ExpectStx:
        if (byte == kStx) {
            begin_command();
        } else {
            log_("expected STX after the address, got " + one(byte) + "; frame dropped");
            state_ = State::SkipToEot;
        }
        return;
    case State::Command:
        if (byte == kStx) {
            execute(command_);
            begin_command();
        } else if (byte == kEtx) {
            sum_ += static_cast<unsigned char>(byte);
            checksum_digits_.clear();
            state_ = State::Checksum;
        } else if (byte == kEot) {
            execute(command_);
            end_frame();
        } else if (command_.size() >= kMaxCommand) {
            log_("command longer than " + std::to_string(kMaxCommand) + " bytes; frame dropped");
            command_.clear();
            state_ = State::SkipToEot;
        } else {
            command_ += byte;
            sum_ += static_cast<unsigned char>(byte);
        }
        return;
    case State::Checksum:
        if (byte == kStx || byte == kEot) {
            log_("checksum cut short (" + escape_bytes(checksum_digits_) + "); command dropped");
            state_ = State::AfterChecksum;
            on_byte(byte);
            return;
        }
        checksum_digits_ += byte;
        if (checksum_digits_.size() == 4) {
            verify_checksum();
            state_ = State::AfterChecksum;
        }
        return;
    case State::AfterChecksum:
        if (byte == kStx) {
            begin_command();
        } else if (byte == kEot) {
            end_frame();
        } else {
            log_("expected STX or EOT after a checksum, got " + one(byte) + "; rest of frame dropped");
            state_ = State::SkipToEot;
        }
        return;
    case State::SkipToEot:
        if (byte == kEot)
            state_ = State::Idle;
        return;
    }
}

void FrameDecoder::start_frame()
{
    report_stray_bytes();
    command_.clear();
    state_ = State::TypeCode;
}

void FrameDecoder::begin_command()
{
    command_.clear();
    sum_ = static_cast<unsigned char>(kStx);
    state_ = State::Command;
}

void FrameDecoder::end_frame()
{
    ++frames_completed_;
    command_.clear();
    state_ = State::Idle;
}

void FrameDecoder::check_address()
{
    const auto address = parse_hex(address_);
    const bool type_ok = type_code_ == 'Z' || type_code_ == kOwnTypeCode;
    const bool address_ok = address && (*address == 0 || *address == own_address_);
    if (type_ok && address_ok) {
        state_ = State::ExpectStx;
        return;
    }
    log_("frame for sign type " + one(type_code_) + " address " + escape_bytes(address_)
        + " is not for this sign; ignored");
    state_ = State::SkipToEot;
}

void FrameDecoder::verify_checksum()
{
    const auto given = parse_hex(checksum_digits_);
    const unsigned expected = sum_ & 0xFFFFu;
    if (given && *given == expected) {
        execute(command_);
    } else {
        log_("checksum " + escape_bytes(checksum_digits_) + " does not match " + hex4(expected) + "; command dropped");
    }
}

void FrameDecoder::report_stray_bytes()
{
    if (stray_bytes_ == 0)
        return;
    log_("skipped " + std::to_string(stray_bytes_) + " stray byte(s) outside a frame");
    stray_bytes_ = 0;
}

void FrameDecoder::execute(std::string_view command)
{
    if (command.empty()) {
        log_("empty command; skipped");
        return;
    }
    switch (command[0]) {
    case 'A':
        return write_text(command.substr(1));
    case 'E':
        return special_function(command.substr(1));
    default:
        log_("command " + one(command[0]) + " not understood; skipped " + std::to_string(command.size()) + " byte(s)");
    }
}

void FrameDecoder::write_text(std::string_view body)
{
    if (body.empty()) {
        log_("text write without a file label; skipped");
        return;
    }
    const char label = body[0];
    std::string_view data = body.substr(1);
    const auto found = memory_.files.find(label);
    if (found == memory_.files.end()) {
        log_("warning: text for file " + one(label) + ", which is not configured, dropped ("
            + std::to_string(data.size()) + " bytes): the sign has no memory for it");
        return;
    }
    MemoryFile& file = found->second;
    if (file.type != FileType::Text) {
        log_("warning: file " + one(label) + " is a " + file_type_name(file.type)
            + " file, not a text file; text dropped");
        return;
    }
    if (data.size() > file.size) {
        log_("warning: text for file " + one(label) + " is " + std::to_string(data.size()) + " bytes, the file holds "
            + std::to_string(file.size) + "; cut to " + std::to_string(file.size) + " bytes");
        data = data.substr(0, file.size);
    }
    ParsedText parsed = parse_text_data(data);
    file.pages = std::move(parsed.pages);
    ++memory_changes_;

    const std::size_t count = file.pages.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Page& page = file.pages[i];
        std::string line = "text file " + one(label);
        if (count > 1)
            line += " page " + std::to_string(i + 1) + " of " + std::to_string(count);
        line += ", " + position_name(page.position) + " line, mode " + mode_name(page.mode);
        if (!mode_is_shown(page.mode))
            line += " (shown as hold)";
        line += ", " + colours_of(page) + ", " + std::to_string(page.chars.size())
            + " bytes: " + escape_bytes(page_text(page));
        log_(line);
    }
    for (const auto& note : parsed.notes)
        log_("  file " + one(label) + ": " + note);
}

void FrameDecoder::special_function(std::string_view body)
{
    if (body.empty()) {
        log_("special function without a code; skipped");
        return;
    }
    if (body[0] == '$')
        return configure_memory(body.substr(1));
    log_("special function " + one(body[0]) + " not understood; skipped " + std::to_string(body.size()) + " byte(s)");
}

void FrameDecoder::configure_memory(std::string_view entries)
{
    if (entries.size() % kConfigEntrySize != 0) {
        log_("memory configuration of " + std::to_string(entries.size()) + " bytes is not whole "
            + std::to_string(kConfigEntrySize) + "-byte entries; ignored: " + escape_bytes(entries));
        return;
    }
    SignMemory configured;
    std::vector<std::string> lines;
    std::set<char> labels;
    for (std::size_t at = 0; at < entries.size(); at += kConfigEntrySize) {
        const std::string_view entry = entries.substr(at, kConfigEntrySize);
        const auto reject = [&](const std::string& why) {
            log_("memory configuration entry " + escape_bytes(entry) + " " + why + "; whole configuration ignored");
        };
        MemoryFile file;
        file.label = entry[0];
        if (!is_printable(file.label))
            return reject("has no printable file label");
        if (!labels.insert(file.label).second)
            return reject("configures its file twice");
        switch (entry[1]) {
        case 'A':
            file.type = FileType::Text;
            break;
        case 'B':
            file.type = FileType::String;
            break;
        case 'D':
            file.type = FileType::Dots;
            break;
        default:
            return reject("has unknown file type " + one(entry[1]));
        }
        if (entry[2] != 'U' && entry[2] != 'L')
            return reject("has unknown protection " + one(entry[2]));
        file.locked = entry[2] == 'L';
        const auto size = parse_hex(entry.substr(3, 4));
        if (!size)
            return reject("has a size that is not four hex digits");
        file.size = *size;
        std::string line = "memory configured: file " + one(file.label) + " " + file_type_name(file.type) + " ";
        if (file.type == FileType::Dots) {
            line += std::to_string(file.size >> 8) + "x" + std::to_string(file.size & 0xFF) + " dots";
        } else {
            line += std::to_string(file.size) + " bytes";
        }
        line += file.locked ? " locked" : " unlocked";
        if (file.type == FileType::Text) {
            file.start_time = std::string(entry.substr(7, 2));
            file.stop_time = std::string(entry.substr(9, 2));
            if (file.start_time != "FF" || file.stop_time != "FF") {
                line += ", start " + escape_bytes(file.start_time) + " stop " + escape_bytes(file.stop_time);
            }
        }
        configured.files.emplace(file.label, std::move(file));
        lines.push_back(std::move(line));
    }
    memory_ = std::move(configured);
    ++memory_changes_;
    if (lines.empty())
        log_("memory configured: no files (memory cleared)");
    for (const auto& line : lines)
        log_(line);
}

} // namespace signemu
