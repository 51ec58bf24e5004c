/*
 * Carries out one command, the bytes between a frame's start and end, on the shared SignMemory.
 * run dispatches on the first byte to a write, read or special-function handler. Writes update
 * memory_ and then call changed(), which bumps the runner's and the memory's change counters, and
 * bumps the display epoch for changes to what is shown. Reads build a payload that answer() frames
 * with replyFrame and passes to reply_; when no reply sink is set they are only logged. Every
 * outcome, rejected input included, leaves at least one log line, and the clock functions read the
 * host time through hostClock_.
 */
#include "command_runner.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "byte_escape.h"
#include "hex_digits.h"
#include "page_log.h"
#include "reply_frame.h"
#include "text_parser.h"

namespace signemu {
namespace {

// A memory configuration entry is label, type, protection, four hex size digits and four time
// bytes, 11 bytes in all; configureMemory rejects a body that is not a whole number of entries.
constexpr std::size_t configEntrySize = 11;
constexpr char carriageReturn = 0x0D;
constexpr char lineFeed = 0x0A;
// In small dots picture data this byte starts a run: two hex digits give the count less one, and
// the next byte is the pixel code.
constexpr char runLength = 0x11;
// Caps for a dots file whose size packs rows in the high byte and columns in the low byte;
// writePicture clamps to both the file and these.
constexpr unsigned maxDotsRows = 31;
constexpr unsigned maxDotsColumns = 255;
// runSequence keeps only the first this many labels of a longer list.
constexpr std::size_t maxSequenceLabels = 128;

// Upper-case hex, zero-padded to at least `digits` wide, so hexDigits(10, 2) gives "0A"; a value
// needing more digits keeps them all, as 0x1234 with 2 gives "1234".
std::string hexDigits(unsigned value, int digits)
{
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Escapes a single byte for a log line, so control bytes in labels and codes stay readable.
std::string one(char c) { return escapeBytes(std::string_view(&c, 1)); }

// Printable ASCII, space through tilde.
bool isPrintable(char c) { return c >= 0x20 && c < 0x7F; }

// Digits only, no sign; an empty view gives 0, so callers check the length first, and they allow
// at most six digits.
std::optional<int> decimal(std::string_view digits)
{
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Pixel values 0..8 map to the characters '0'..'8', the same codes a picture write accepts.
char pixelChar(std::uint8_t pixel) { return static_cast<char>('0' + pixel); }

} // namespace

// The clock defaults to the host's current time; reply_ starts unset, so reads are only logged
// until a reply sink is given.
CommandRunner::CommandRunner(SignMemory& memory, Log log)
    : memory_(memory), log_(std::move(log)), hostClock_([] { return std::time(nullptr); })
{
}

// restartDisplay is true for text, priority, run sequence, configuration and reset changes;
// strings, pictures and clock settings pass false and leave displayEpoch alone.
void CommandRunner::changed(bool restartDisplay)
{
    ++changes_;
    ++memory_.changes;
    if (restartDisplay)
        ++memory_.displayEpoch;
}

// Without a reply sink the read is logged and dropped; otherwise the payload is wrapped by
// replyFrame before it goes out.
void CommandRunner::answer(const std::string& what, std::string_view payload)
{
    if (!reply_) {
        log_("read of " + what + " not answered: this link has no way back");
        return;
    }
    reply_(replyFrame(payload));
    log_("read of " + what + " answered (" + std::to_string(payload.size()) + " bytes)");
}

void CommandRunner::run(std::string_view command)
{
    if (command.empty()) {
        log_("empty command; skipped");
        return;
    }
    // substr(1) is fine on a non-empty view; the body may be empty, and each handler checks its
    // own length.
    const std::string_view body = command.substr(1);
    switch (command[0]) {
    case 'A':
        return writeText(body);
    case 'B':
        return readText(body);
    case 'E':
        return specialFunction(body);
    case 'F':
        return readSpecial(body);
    case 'G':
        return writeString(body);
    case 'H':
        return readString(body);
    case 'I':
        return writePicture(body);
    case 'J':
        return readPicture(body);
    case 'K':
    case 'M':
        return storeBigPicture(command[0], body);
    default:
        // The byte count includes the code byte itself, so an unknown "Z12" reports 3 bytes.
        log_("command " + one(command[0]) + " not understood; skipped " + std::to_string(command.size()) + " byte(s)");
    }
}

void CommandRunner::writeText(std::string_view body)
{
    if (body.empty()) {
        log_("text write without a file label; skipped");
        return;
    }
    // The body is the file label followed by the text.
    const char label = body[0];
    std::string_view data = body.substr(1);
    MemoryFile* file = nullptr;
    // The priority file needs no configuration: an empty write releases it, bumping the display
    // epoch only when it held something.
    if (label == priorityLabel) {
        if (data.empty()) {
            if (memory_.priority) {
                memory_.priority.reset();
                changed(true);
                log_("priority file 0 released; the run sequence shows again");
            } else {
                log_("priority file 0 released (it held nothing)");
            }
            return;
        }
        // The first write creates the priority file with its fixed size and locked; later writes
        // reuse it.
        if (!memory_.priority) {
            memory_.priority.emplace();
            memory_.priority->label = priorityLabel;
            memory_.priority->size = priorityFileSize;
            memory_.priority->locked = true;
        }
        file = &*memory_.priority;
    } else {
        const auto found = memory_.files.find(label);
        if (found == memory_.files.end()) {
            log_("warning: text for file " + one(label) + ", which is not configured, dropped ("
                + std::to_string(data.size()) + " bytes): the sign has no memory for it");
            return;
        }
        file = &found->second;
    }
    if (file->type != FileType::text) {
        log_("warning: file " + one(label) + " is a " + fileTypeName(file->type)
            + " file, not a text file; text dropped");
        return;
    }
    // Text longer than the file is cut, not refused: 300 bytes into a 256-byte file keep the first
    // 256.
    if (data.size() > file->size) {
        log_("warning: text for file " + one(label) + " is " + std::to_string(data.size()) + " bytes, the file holds "
            + std::to_string(file->size) + "; cut to " + std::to_string(file->size) + " bytes");
        data = data.substr(0, file->size);
    }
    // The raw bytes are kept as sent, after the cut, so a text read returns them unchanged.
    file->data.assign(data);
    if (data.empty()) {
        file->pages.clear();
        changed(true);
        log_("text file " + one(label) + " emptied");
        return;
    }
    // The parsed pages replace the old ones; parse notes are logged only after the page lines.
    ParsedText parsed = parseTextData(data);
    file->pages = std::move(parsed.pages);
    changed(true);

    // One line per page, each built in one string: a page may be most of 64 KiB.
    const std::string fileName = label == priorityLabel ? "priority text file 0" : "text file " + one(label);
    const std::size_t count = file->pages.size();
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        const Page& page = file->pages[i];
        line.clear();
        line.reserve(fileName.size() + page.chars.size() + 128);
        line += fileName;
        // Page numbers are shown only when the text splits into more than one page.
        if (count > 1) {
            line += " page ";
            line += std::to_string(i + 1);
            line += " of ";
            line += std::to_string(count);
        }
        line += ", ";
        line += positionName(page.position);
        line += " line, mode ";
        line += modeName(page.mode);
        line += ", ";
        appendColourList(line, page.chars);
        line += ", ";
        line += std::to_string(page.chars.size());
        line += " bytes: ";
        appendEscapedMarkup(line, page.chars);
        log_(line);
    }
    for (const auto& note : parsed.notes)
        log_("  file " + one(label) + ": " + note);
}

void CommandRunner::readText(std::string_view body)
{
    // Exactly one label byte; a label that find does not give as a text file still gets an answer,
    // just "A" and the label with no data.
    if (body.size() != 1) {
        log_("text read needs exactly one file label; skipped");
        return;
    }
    const MemoryFile* file = memory_.find(body[0], FileType::text);
    answer("text file " + one(body[0]), "A" + std::string(body) + (file ? file->data : std::string()));
}

void CommandRunner::writeString(std::string_view body)
{
    if (body.empty()) {
        log_("string write without a file label; skipped");
        return;
    }
    const char label = body[0];
    const std::string_view data = body.substr(1);
    const auto found = memory_.files.find(label);
    // A missing file and a file of another type are both dropped, with the same message.
    if (found == memory_.files.end() || found->second.type != FileType::string) {
        log_("warning: string for file " + one(label) + ", which is not configured as a string file, dropped ("
            + std::to_string(data.size()) + " bytes)");
        return;
    }
    MemoryFile& file = found->second;
    // An over-size string clears both the raw bytes and the parsed characters instead of keeping a
    // cut copy.
    if (data.size() > file.size) {
        // Past its size the sign empties the string rather than cut it.
        file.data.clear();
        file.chars.clear();
        changed(false);
        log_("warning: string for file " + one(label) + " is " + std::to_string(data.size()) + " bytes, the file holds "
            + std::to_string(file.size) + "; string emptied");
        return;
    }
    file.data.assign(data);
    ParsedText parsed = parseStringData(data);
    // Only the first parsed page's characters are kept for a string.
    file.chars = std::move(parsed.pages.front().chars);
    changed(false);
    std::string line = "string file " + one(label) + ", " + std::to_string(data.size()) + " bytes: ";
    appendEscapedMarkup(line, file.chars);
    log_(line);
    for (const auto& note : parsed.notes)
        log_("  string " + one(label) + ": " + note);
}

void CommandRunner::readString(std::string_view body)
{
    if (body.size() != 1) {
        log_("string read needs exactly one file label; skipped");
        return;
    }
    const MemoryFile* file = memory_.find(body[0], FileType::string);
    answer("string file " + one(body[0]), "G" + std::string(body) + (file ? file->data : std::string()));
}

void CommandRunner::writePicture(std::string_view body)
{
    // Five bytes are the least a picture can have: a label and four hex digits of rows and
    // columns, which the substr calls below read.
    if (body.size() < 5) {
        log_("small dots picture without a label and size; skipped");
        return;
    }
    const char label = body[0];
    const auto rows = parseHex(body.substr(1, 2));
    const auto columns = parseHex(body.substr(3, 2));
    if (!rows || !columns) {
        log_("small dots picture " + one(label) + ": size " + escapeBytes(body.substr(1, 4))
            + " is not four hex digits; skipped");
        return;
    }
    const auto found = memory_.files.find(label);
    if (found == memory_.files.end() || found->second.type != FileType::dots) {
        log_(
            "warning: small dots picture for file " + one(label) + ", which is not configured as a dots file, dropped");
        return;
    }
    MemoryFile& file = found->second;
    // A size of 0x1078 allows 16 rows and 120 columns; the caps of 31 and 255 apply on top.
    const unsigned haveRows = std::min<unsigned>(file.size >> 8, maxDotsRows);
    const unsigned haveColumns = std::min<unsigned>(file.size & 0xFFu, maxDotsColumns);
    // A larger picture is stored cut: 20x200 sent to that file keeps 16x120.
    file.rows = std::min(*rows, haveRows);
    file.columns = std::min(*columns, haveColumns);
    if (file.rows != *rows || file.columns != *columns) {
        log_("warning: small dots picture " + one(label) + " is " + std::to_string(*rows) + "x"
            + std::to_string(*columns) + ", the file holds " + std::to_string(haveRows) + "x"
            + std::to_string(haveColumns) + "; cut");
    }
    // Zero-filling first means short or missing pixel data leaves the rest of the picture unlit.
    file.pixels.assign(static_cast<std::size_t>(file.rows) * file.columns, 0);
    unsigned row = 0;
    unsigned column = 0;
    bool badPixel = false;
    const std::string_view data = body.substr(5);
    // Codes '0'..'8' store 0..8; any other byte stores 0 and sets badPixel. Pixels past the stored
    // rows or columns are dropped, but the column still advances.
    const auto put = [&](char c, unsigned count) {
        const std::uint8_t pixel = c >= '0' && c <= '8' ? static_cast<std::uint8_t>(c - '0') : 0;
        badPixel = badPixel || c < '0' || c > '8';
        for (unsigned i = 0; i < count; ++i, ++column) {
            if (row < file.rows && column < file.columns)
                file.pixels[static_cast<std::size_t>(row) * file.columns + column] = pixel;
        }
    };
    for (std::size_t at = 0; at < data.size(); ++at) {
        const char c = data[at];
        // Carriage return ends a row and line feed is ignored, so rows ending in CR LF read the
        // same as rows ending in CR.
        if (c == carriageReturn) {
            ++row;
            column = 0;
        } else if (c == lineFeed) {
            continue;
        } else if (c == runLength && at + 3 < data.size()) {
            const auto run = parseHex(data.substr(at + 1, 2));
            // The count is the hex value plus one: run byte, "0A", '3' puts eleven pixels of 3;
            // unreadable hex gives one pixel.
            put(data[at + 3], run ? *run + 1 : 1);
            // Skips the two count digits and the pixel code, since the loop's own increment passes
            // the run byte.
            at += 3;
        } else {
            put(c, 1);
        }
    }
    // Rows as a read gives them back.
    file.data.clear();
    for (unsigned r = 0; r < file.rows; ++r) {
        for (unsigned c = 0; c < file.columns; ++c)
            file.data += pixelChar(file.pixels[static_cast<std::size_t>(r) * file.columns + c]);
        file.data += carriageReturn;
    }
    changed(false);
    log_("small dots picture " + one(label) + ", " + std::to_string(file.rows) + "x" + std::to_string(file.columns)
        + " dots");
    if (badPixel)
        log_("  picture " + one(label) + ": pixel codes other than 0..8 shown unlit");
}

void CommandRunner::readPicture(std::string_view body)
{
    if (body.size() != 1) {
        log_("small dots read needs exactly one file label; skipped");
        return;
    }
    const MemoryFile* file = memory_.find(body[0], FileType::dots);
    std::string payload = "I" + std::string(body);
    // With no dots file the answer is only "I" and the label; otherwise two hex digits each of
    // rows and columns come before the rows.
    if (file)
        payload += hexDigits(file->rows, 2) + hexDigits(file->columns, 2) + file->data;
    answer("small dots picture " + one(body[0]), payload);
}

void CommandRunner::storeBigPicture(char command, std::string_view body)
{
    // The name is one character in some senders and nine in others: the
    // eight hex digits of the size tell which.
    std::size_t nameLength = 1;
    // When bytes 1..8 are hex digits the name is one byte, otherwise nine; "X00100020..." gives
    // name "X", 16 rows and 32 columns.
    if (body.size() < 9 || !parseHex(body.substr(1, 8)))
        nameLength = 9;
    const std::string kind = command == 'K' ? "RGB dots picture" : "large dots picture";
    // Whichever name length is chosen, eight hex digits must follow it, or nothing is stored.
    if (body.size() < nameLength + 8 || !parseHex(body.substr(nameLength, 8))) {
        log_(kind + " without a name and size; skipped");
        return;
    }
    StoredPicture picture;
    picture.command = command;
    // The first four hex digits are rows and the next four columns.
    picture.rows = *parseHex(body.substr(nameLength, 4));
    picture.columns = *parseHex(body.substr(nameLength + 4, 4));
    picture.data = std::string(body.substr(nameLength + 8));
    const std::string name(body.substr(0, nameLength));
    // A picture of the same name replaces the old one; the entry is looked up again after the move
    // to log what was stored.
    memory_.storedPictures[name] = std::move(picture);
    changed(false);
    const StoredPicture& stored = memory_.storedPictures[name];
    log_(kind + " " + escapeBytes(name) + ", " + std::to_string(stored.rows) + "x" + std::to_string(stored.columns)
        + " dots, " + std::to_string(stored.data.size()) + " bytes: stored, not drawn");
}

void CommandRunner::specialFunction(std::string_view body)
{
    if (body.empty()) {
        log_("special function without a code; skipped");
        return;
    }
    const std::string_view data = body.substr(1);
    switch (body[0]) {
    case '$':
        return configureMemory(data);
    case '.':
        return runSequence(data);
    case ' ':
        return setTime(data);
    case ';':
        return setDate(data);
    case '&': {
        // Day codes '1'..'7' are passed on as 0..6.
        if (data.size() != 1 || data[0] < '1' || data[0] > '7') {
            log_("day of week " + escapeBytes(data) + " is not 1..7; ignored");
            return;
        }
        setWeekday(memory_.clock, hostClock_(), data[0] - '1');
        changed(false);
        log_("day of week set: " + dateText(clockAt(memory_.clock, hostClock_()), '9'));
        return;
    }
    case '\'':
        if (data != "S" && data != "M") {
            log_("time format " + escapeBytes(data) + " is not S or M; ignored");
            return;
        }
        // 'M' selects 24-hour and 'S' 12-hour time; anything else leaves the setting unchanged.
        memory_.clock.twentyFourHour = data == "M";
        changed(false);
        log_(std::string("time format set: ") + (data == "M" ? "24-hour" : "12-hour AM/PM"));
        return;
    case '!':
        if (data != "00" && data != "FF") {
            log_("speaker setting " + escapeBytes(data) + " is not 00 or FF; ignored");
            return;
        }
        // "00" turns the speaker on and "FF" turns it off.
        memory_.speakerOn = data == "00";
        changed(false);
        log_(std::string("speaker ") + (memory_.speakerOn ? "on" : "off"));
        return;
    case '(':
        // Tones are only logged, whatever the speaker setting.
        log_("tone " + escapeBytes(data) + (memory_.speakerOn ? " (not sounded: no speaker here)" : " (speaker off)"));
        return;
    case ')':
    case '2':
        // These tables cancel a priority message on the sign.
        log_(std::string(body[0] == ')' ? "run time table " : "run day table ") + escapeBytes(data)
            + " noted; times are not applied");
        if (memory_.priority) {
            memory_.priority.reset();
            changed(true);
            log_("priority file 0 released by the table write");
        }
        return;
    case ',':
        // Only the counters and display epoch move; memory contents stay as they are.
        changed(true);
        log_("soft reset: the display starts over, memory kept");
        return;
    default:
        log_("special function " + one(body[0]) + " not understood; skipped " + std::to_string(body.size())
            + " byte(s)");
    }
}

void CommandRunner::readSpecial(std::string_view body)
{
    if (body.size() != 1) {
        log_("special function read needs exactly one function code; skipped " + std::to_string(body.size())
            + " byte(s)");
        return;
    }
    // A dots file uses rows times columns bytes from its packed size, for example 0x1078 uses 16 *
    // 120 = 1920; every file adds fileOverheadBytes.
    unsigned used = 0;
    for (const auto& [label, file] : memory_.files) {
        const unsigned bytes = file.type == FileType::dots ? (file.size >> 8) * (file.size & 0xFFu) : file.size;
        used += bytes + fileOverheadBytes;
    }
    // Clamped so a configuration larger than the pool reports 0 free rather than wrapping.
    const unsigned freeBytes = used >= memoryPoolBytes ? 0 : memoryPoolBytes - used;
    const CalendarTime now = clockAt(memory_.clock, hostClock_());
    // The current time as HHMM, shared by the time and general information answers.
    char clockDigits[8];
    std::snprintf(clockDigits, sizeof clockDigits, "%02d%02d", now.hour, now.minute);
    switch (body[0]) {
    case '$': {
        std::string payload = "E$";
        // The answer repeats each file as an 11-byte configuration entry, in the order configured,
        // with the time bytes exactly as received. A type other than text or string is written
        // back as 'D'.
        for (const char label : memory_.fileOrder) {
            const MemoryFile& file = memory_.files.at(label);
            payload += label;
            payload += file.type == FileType::text ? 'A' : file.type == FileType::string ? 'B' : 'D';
            payload += file.locked ? 'L' : 'U';
            payload += hexDigits(file.size, 4) + file.timesField;
        }
        return answer("memory configuration", payload);
    }
    case '.': {
        std::string payload = "E.";
        payload += memory_.sequence.kind;
        payload += memory_.sequence.locked ? 'L' : 'U';
        return answer("run sequence", payload + memory_.sequence.labels);
    }
    case ' ':
        return answer("time of day", std::string("E ") + clockDigits);
    case '#':
        // Pool size and free bytes as four hex digits each, separated by a comma.
        return answer("memory pool size", "E#" + hexDigits(memoryPoolBytes, 4) + "," + hexDigits(freeBytes, 4));
    case '"':
        // Fixed identification fields, then the clock, the time format letter, the speaker code,
        // and pool and free bytes as in the pool size answer.
        return answer("general information",
            std::string("E\"") + "SIGNEMU1" + "1226" + clockDigits + (memory_.clock.twentyFourHour ? "M" : "S")
                + (memory_.speakerOn ? "00" : "FF") + hexDigits(memoryPoolBytes, 4) + "," + hexDigits(freeBytes, 4));
    default:
        log_("read of special function " + one(body[0]) + " not answered: not supported");
    }
}

void CommandRunner::configureMemory(std::string_view entries)
{
    // A body of zero bytes passes this check and clears every file.
    if (entries.size() % configEntrySize != 0) {
        log_("memory configuration of " + std::to_string(entries.size()) + " bytes is not whole "
            + std::to_string(configEntrySize) + "-byte entries; ignored: " + escapeBytes(entries));
        return;
    }
    // Entries are gathered into local copies, so memory stays as it was unless every entry is
    // accepted.
    std::map<char, MemoryFile> configured;
    std::string textLabels;
    std::string order;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < entries.size(); at += configEntrySize) {
        const std::string_view entry = entries.substr(at, configEntrySize);
        // reject returns nothing, so "return reject(...)" logs the reason and leaves
        // configureMemory, dropping the whole configuration.
        const auto reject = [&](const std::string& why) {
            log_("memory configuration entry " + escapeBytes(entry) + " " + why + "; whole configuration ignored");
        };
        MemoryFile file;
        file.label = entry[0];
        if (!isPrintable(file.label))
            return reject("has no printable file label");
        // A label repeated within the same configuration counts as a bad entry.
        if (configured.count(file.label) != 0)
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
        const auto size = parseHex(entry.substr(3, 4));
        if (!size)
            return reject("has a size that is not four hex digits");
        file.size = *size;
        // The four time bytes are kept as received so a configuration read can return them.
        file.timesField = std::string(entry.substr(7, 4));
        std::string line = "memory configured: file " + one(file.label) + " " + fileTypeName(file.type) + " ";
        if (file.type == FileType::dots) {
            line += std::to_string(file.size >> 8) + "x" + std::to_string(file.size & 0xFF) + " dots";
        } else {
            line += std::to_string(file.size) + " bytes";
        }
        line += file.locked ? " locked" : " unlocked";
        if (file.type == FileType::text) {
            // Text files split the time bytes into start and stop; the log leaves them out only
            // when both are "FF".
            file.startTime = std::string(entry.substr(7, 2));
            file.stopTime = std::string(entry.substr(9, 2));
            if (file.startTime != "FF" || file.stopTime != "FF") {
                line += ", start " + escapeBytes(file.startTime) + " stop " + escapeBytes(file.stopTime);
            }
            textLabels += file.label;
        }
        order += file.label;
        configured.emplace(file.label, std::move(file));
        lines.push_back(std::move(line));
    }
    memory_.files = std::move(configured);
    memory_.fileOrder = order;
    // A new layout runs every text file it holds, in the order given.
    memory_.sequence = RunSequence{};
    memory_.sequence.labels = textLabels;
    changed(true);
    if (lines.empty())
        log_("memory configured: no files (memory cleared)");
    for (const auto& line : lines)
        log_(line);
}

void CommandRunner::runSequence(std::string_view body)
{
    // The first byte is the sequence kind (T, S or D) and the second is U or L for unlocked or
    // locked; the rest are file labels.
    if (body.size() < 2 || (body[0] != 'T' && body[0] != 'S' && body[0] != 'D') || (body[1] != 'U' && body[1] != 'L')) {
        log_("run sequence " + escapeBytes(body) + " does not start with T/S/D and U/L; ignored");
        return;
    }
    std::string labels(body.substr(2));
    if (labels.size() > maxSequenceLabels) {
        log_(
            "run sequence of " + std::to_string(labels.size()) + " labels cut to " + std::to_string(maxSequenceLabels));
        labels.resize(maxSequenceLabels);
    }
    memory_.sequence.kind = body[0];
    memory_.sequence.locked = body[1] == 'L';
    memory_.sequence.labels = labels;
    // Marks the sequence as set by a command rather than by the configuration's default.
    memory_.sequence.fromConfiguration = false;
    changed(true);
    std::string skipped;
    // Labels that are not text files stay in the sequence; they are only listed in the log as
    // skipped.
    for (const char label : labels) {
        if (memory_.find(label, FileType::text) == nullptr)
            skipped += label;
    }
    log_("run sequence " + std::string(1, body[0]) + (memory_.sequence.locked ? " locked" : " unlocked") + ", files "
        + (labels.empty() ? std::string("none (display held)") : escapeBytes(labels))
        + (skipped.empty() ? "" : "; not text files, skipped: " + escapeBytes(skipped)));
}

void CommandRunner::setTime(std::string_view digits)
{
    // Exactly four decimal digits: "2359" gives 23:59, while "2460" fails the range check.
    const auto value = digits.size() == 4 ? decimal(digits) : std::nullopt;
    if (!value || *value / 100 > 23 || *value % 100 > 59) {
        log_("time of day " + escapeBytes(digits) + " is not HHMM; ignored");
        return;
    }
    signemu::setTimeOfDay(memory_.clock, hostClock_(), *value / 100, *value % 100);
    changed(false);
    log_("time of day set: " + std::string(digits.substr(0, 2)) + ":" + std::string(digits.substr(2, 2)));
}

void CommandRunner::setDate(std::string_view digits)
{
    const auto value = digits.size() == 6 ? decimal(digits) : std::nullopt;
    // From "123124": month 12, day 31, and year 2024 below.
    const int month = value ? *value / 10000 : 0;
    const int day = value ? *value / 100 % 100 : 0;
    if (!value || month < 1 || month > 12 || day < 1 || day > 31) {
        log_("date " + escapeBytes(digits) + " is not MMDDYY; ignored");
        return;
    }
    // The two-digit year is taken as 20YY.
    signemu::setDate(memory_.clock, hostClock_(), 2000 + *value % 100, month, day);
    changed(false);
    log_("date set: " + dateText(clockAt(memory_.clock, hostClock_()), '8'));
}

} // namespace signemu
