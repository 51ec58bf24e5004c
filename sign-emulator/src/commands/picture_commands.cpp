// Pictures: small dots pictures the sign draws, large and RGB ones it keeps.

#include "commands/command_runner.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/byte_escape.h"
#include "common/hex_digits.h"

namespace signemu {
namespace {

// CR ends a row both in a picture as sent and in the rows a read gives back; LF is only skipped on
// input.
constexpr char carriageReturn = 0x0D;
constexpr char lineFeed = 0x0A;
// Starts a run: two hex digits give the count and the byte after them is the code to repeat.
constexpr char runLength = 0x11;
// Caps on what a dots file's size can hold, applied after the size is split into its rows and
// columns bytes.
constexpr unsigned maxDotsRows = 31;
constexpr unsigned maxDotsColumns = 255;

// Stored pixels are only ever 0..8, because readPixels stores 0 for any other code, so this yields
// '0'..'8'.
char pixelChar(std::uint8_t pixel) { return static_cast<char>('0' + pixel); }

// Fills the file's pixels from rows of colour codes: CR ends a row, LF is
// ignored, 0x11 and two hex digits repeat the next code. Returns false when
// some code was not 0..8 (shown unlit).
bool readPixels(MemoryFile& file, std::string_view data)
{
    // Every pixel starts at 0 (unlit), so rows or columns the sender leaves short stay dark.
    file.pixels.assign(static_cast<std::size_t>(file.rows) * file.columns, 0);
    unsigned row = 0;
    unsigned column = 0;
    bool allKnown = true;
    // Codes outside the grid still advance the column but are never stored, so extra codes past
    // the width are dropped rather than wrapped onto the next row.
    const auto put = [&](char c, unsigned count) {
        const bool known = c >= '0' && c <= '8';
        const std::uint8_t pixel = known ? static_cast<std::uint8_t>(c - '0') : 0;
        allKnown = allKnown && known;
        for (unsigned i = 0; i < count; ++i, ++column) {
            if (row < file.rows && column < file.columns)
                file.pixels[static_cast<std::size_t>(row) * file.columns + column] = pixel;
        }
    };
    for (std::size_t at = 0; at < data.size(); ++at) {
        const char c = data[at];
        if (c == carriageReturn) {
            // A CR past the last row only moves row beyond file.rows, and put then ignores
            // everything after it.
            ++row;
            column = 0;
        } else if (c == lineFeed) {
            continue;
        } else if (c == runLength && at + 3 < data.size()) {
            const auto run = parseHex(data.substr(at + 1, 2));
            put(data[at + 3], run ? *run + 1 : 1);
            at += 3;
        } else {
            put(c, 1);
        }
    }
    return allKnown;
}

// Rows as a read gives them back.
std::string rowsAsRead(const MemoryFile& file)
{
    // Each row ends with CR, the last one included; a 2x3 grid of code 1 reads back as
    // "111\r111\r".
    std::string rows;
    for (unsigned r = 0; r < file.rows; ++r) {
        for (unsigned c = 0; c < file.columns; ++c)
            rows += pixelChar(file.pixels[static_cast<std::size_t>(r) * file.columns + c]);
        rows += carriageReturn;
    }
    return rows;
}

} // namespace

void CommandRunner::writePicture(std::string_view body)
{
    // One label byte plus four hex digits for the size is the least a picture can carry.
    if (body.size() < 5) {
        log_("small dots picture without a label and size; skipped");
        return;
    }
    const char label = body[0];
    const auto rows = parseHex(body.substr(1, 2));
    const auto columns = parseHex(body.substr(3, 2));
    if (!rows || !columns) {
        log_("small dots picture " + escapeByte(label) + ": size " + escapeBytes(body.substr(1, 4))
            + " is not four hex digits; skipped");
        return;
    }
    const auto found = memory_.files.find(label);
    if (found == memory_.files.end() || found->second.type != FileType::dots) {
        log_("warning: small dots picture for file " + escapeByte(label)
            + ", which is not configured as a dots file, dropped");
        return;
    }
    MemoryFile& file = found->second;
    // The file's size keeps rows in its high byte and columns in its low byte; each is capped at
    // the dots limits.
    const unsigned haveRows = std::min<unsigned>(file.size >> 8, maxDotsRows);
    const unsigned haveColumns = std::min<unsigned>(file.size & 0xFFu, maxDotsColumns);
    // The smaller of what was sent and what the file holds is kept, and the warning below fires
    // whenever either one was reduced.
    file.rows = std::min(*rows, haveRows);
    file.columns = std::min(*columns, haveColumns);
    if (file.rows != *rows || file.columns != *columns) {
        log_("warning: small dots picture " + escapeByte(label) + " is " + std::to_string(*rows) + "x"
            + std::to_string(*columns) + ", the file holds " + std::to_string(haveRows) + "x"
            + std::to_string(haveColumns) + "; cut");
    }
    // Pixel codes follow the label and the four size digits.
    const bool allKnown = readPixels(file, body.substr(5));
    // The file's data is rebuilt from the trimmed, zero-filled grid, so a read returns that grid
    // and not the bytes that were sent.
    file.data = rowsAsRead(file);
    changed(false);
    log_("small dots picture " + escapeByte(label) + ", " + std::to_string(file.rows) + "x"
        + std::to_string(file.columns) + " dots");
    if (!allKnown)
        log_("  picture " + escapeByte(label) + ": pixel codes other than 0..8 shown unlit");
}

void CommandRunner::storeBigPicture(char command, std::string_view body)
{
    // The name is one character in some senders and nine in others: the
    // eight hex digits of the size tell which.
    std::size_t nameLength = 1;
    // A one-character name needs bytes 1..8 to parse as hex; with fewer than nine bytes or no hex
    // there, the name is taken to be nine bytes long.
    if (body.size() < 9 || !parseHex(body.substr(1, 8)))
        nameLength = 9;
    const std::string kind = command == 'K' ? "RGB dots picture" : "large dots picture";
    // Checked again with the chosen length, so a nine-byte name must still be followed by eight
    // hex digits.
    if (body.size() < nameLength + 8 || !parseHex(body.substr(nameLength, 8))) {
        log_(kind + " without a name and size; skipped");
        return;
    }
    StoredPicture picture;
    picture.command = command;
    // The first four hex digits give the rows and the next four the columns.
    picture.rows = *parseHex(body.substr(nameLength, 4));
    picture.columns = *parseHex(body.substr(nameLength + 4, 4));
    picture.data = std::string(body.substr(nameLength + 8));
    const std::string name(body.substr(0, nameLength));
    // Like a file, a picture takes its bytes and an entry's overhead from the pool.
    unsigned long used = memory_.poolUsed();
    // Rewriting a picture under the same name gives back its old bytes and overhead first, so a
    // replacement of equal size always fits.
    if (const auto old = memory_.storedPictures.find(name); old != memory_.storedPictures.end())
        used -= old->second.data.size() + fileOverheadBytes;
    const unsigned long needed = picture.data.size() + fileOverheadBytes;
    if (used + needed > memory_.poolBytes) {
        log_(kind + " " + escapeBytes(name) + ", " + std::to_string(picture.data.size()) + " bytes: does not fit the "
            + std::to_string(memory_.poolBytes > used ? memory_.poolBytes - used : 0)
            + " bytes free in the sign's memory; dropped");
        return;
    }
    memory_.storedPictures[name] = std::move(picture);
    changed(false);
    // Looked up again because picture was moved from and no longer holds the data.
    const StoredPicture& stored = memory_.storedPictures[name];
    log_(kind + " " + escapeBytes(name) + ", " + std::to_string(stored.rows) + "x" + std::to_string(stored.columns)
        + " dots, " + std::to_string(stored.data.size()) + " bytes: stored, not drawn");
}

} // namespace signemu
