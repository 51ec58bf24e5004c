// The memory configuration (which files the sign holds) and the run sequence
// (which of them it shows, in what order).

#include "commands/command_runner.h"

#include <optional>
#include <utility>
#include <vector>

#include "common/byte_escape.h"
#include "common/hex_digits.h"
#include "memory/display_names.h"

namespace signemu {
namespace {

// Each entry takes 11 bytes: label, type, protection, four hex size digits and four time bytes.
constexpr std::size_t configEntrySize = 11;
constexpr std::size_t maxSequenceLabels = 128;

bool isPrintable(char c) { return c >= 0x20 && c < 0x7F; }

// One entry: label, type, protection, size, and four bytes of times. Sets
// `why` and returns nothing when the entry cannot be taken.
std::optional<MemoryFile> readEntry(
    std::string_view entry, const std::map<char, MemoryFile>& configured, std::string& why)
{
    MemoryFile file;
    file.label = entry[0];
    if (!isPrintable(file.label)) {
        why = "has no printable file label";
        return std::nullopt;
    }
    // Checked only against entries already accepted in the same configuration, so the second of
    // two equal labels is the one named.
    if (configured.count(file.label) != 0) {
        why = "configures its file twice";
        return std::nullopt;
    }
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
        why = "has unknown file type " + escapeByte(entry[1]);
        return std::nullopt;
    }
    if (entry[2] != 'U' && entry[2] != 'L') {
        why = "has unknown protection " + escapeByte(entry[2]);
        return std::nullopt;
    }
    file.locked = entry[2] == 'L';
    // For dots files the four hex digits pack rows in the high byte and columns in the low byte.
    const auto size = parseHex(entry.substr(3, 4));
    if (!size) {
        why = "has a size that is not four hex digits";
        return std::nullopt;
    }
    file.size = *size;
    file.timesField = std::string(entry.substr(7, 4));
    // Only text files split the time bytes into start and stop; the raw four bytes are kept for
    // every type.
    if (file.type == FileType::text) {
        file.startTime = std::string(entry.substr(7, 2));
        file.stopTime = std::string(entry.substr(9, 2));
    }
    return file;
}

std::string describe(const MemoryFile& file)
{
    std::string line = "memory configured: file " + escapeByte(file.label) + " " + fileTypeName(file.type) + " ";
    // A size of 0x1078 prints as "16x120 dots".
    if (file.type == FileType::dots) {
        line += std::to_string(file.size >> 8) + "x" + std::to_string(file.size & 0xFF) + " dots";
    } else {
        line += std::to_string(file.size) + " bytes";
    }
    line += file.locked ? " locked" : " unlocked";
    // Start and stop are shown unless both are "FF".
    if (file.type == FileType::text && (file.startTime != "FF" || file.stopTime != "FF"))
        line += ", start " + escapeBytes(file.startTime) + " stop " + escapeBytes(file.stopTime);
    return line;
}

} // namespace

void CommandRunner::configureMemory(std::string_view entries)
{
    if (entries.size() % configEntrySize != 0) {
        log_("memory configuration of " + std::to_string(entries.size()) + " bytes is not whole "
            + std::to_string(configEntrySize) + "-byte entries; ignored: " + escapeBytes(entries));
        return;
    }
    // Gathered locally, so a bad entry or a failed pool check leaves memory exactly as it was.
    std::map<char, MemoryFile> configured;
    std::string textLabels;
    std::string order;
    for (std::size_t at = 0; at < entries.size(); at += configEntrySize) {
        const std::string_view entry = entries.substr(at, configEntrySize);
        std::string why;
        auto file = readEntry(entry, configured, why);
        if (!file) {
            log_("memory configuration entry " + escapeBytes(entry) + " " + why + "; whole configuration ignored");
            return;
        }
        if (file->type == FileType::text)
            textLabels += file->label;
        order += file->label;
        configured.emplace(file->label, std::move(*file));
    }
    // The files together, as poolBytesOf counts them, must fit the sign's pool, or nothing is
    // applied.
    unsigned long needed = 0;
    for (const auto& [label, file] : configured)
        needed += poolBytesOf(file);
    if (needed > memory_.poolBytes) {
        log_("memory configuration needs " + std::to_string(needed) + " bytes, more than the sign's "
            + std::to_string(memory_.poolBytes) + "-byte memory; whole configuration ignored");
        return;
    }
    memory_.files = std::move(configured);
    // Pictures live in the same memory, which a configuration lays out anew.
    memory_.storedPictures.clear();
    memory_.fileOrder = order;
    // A new layout runs every text file it holds, in the order given.
    memory_.sequence = RunSequence{};
    memory_.sequence.labels = textLabels;
    changed(true);
    if (order.empty())
        log_("memory configured: no files (memory cleared)");
    // Logged in the order the entries were sent, not the map's label order.
    for (const char label : order)
        log_(describe(memory_.files.at(label)));
}

void CommandRunner::runSequence(std::string_view body)
{
    if (body.size() < 2 || (body[0] != 'T' && body[0] != 'S' && body[0] != 'D') || (body[1] != 'U' && body[1] != 'L')) {
        log_("run sequence " + escapeBytes(body) + " does not start with T/S/D and U/L; ignored");
        return;
    }
    // Labels after the kind and lock bytes; a list longer than the cap is cut.
    std::string labels(body.substr(2));
    if (labels.size() > maxSequenceLabels) {
        log_(
            "run sequence of " + std::to_string(labels.size()) + " labels cut to " + std::to_string(maxSequenceLabels));
        labels.resize(maxSequenceLabels);
    }
    memory_.sequence.kind = body[0];
    memory_.sequence.locked = body[1] == 'L';
    memory_.sequence.labels = labels;
    memory_.sequence.fromConfiguration = false;
    changed(true);
    std::string skipped;
    for (const char label : labels) {
        // Labels that are not text files stay in the sequence and are only named in the log as
        // skipped.
        if (memory_.find(label, FileType::text) == nullptr)
            skipped += label;
    }
    log_("run sequence " + std::string(1, body[0]) + (memory_.sequence.locked ? " locked" : " unlocked") + ", files "
        + (labels.empty() ? std::string("none (display held)") : escapeBytes(labels))
        + (skipped.empty() ? "" : "; not text files, skipped: " + escapeBytes(skipped)));
}

} // namespace signemu
