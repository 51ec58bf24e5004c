#include "commands/page_log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "common/byte_escape.h"
#include "common/utf8_sequences.h"
#include "memory/sign_characters.h"

namespace signemu {
namespace {

// A colour as one number, so a page's colours compare quickly.
static_assert(sizeof(Colour) == sizeof(std::uint32_t) && std::has_unique_object_representations_v<Colour>);
std::uint32_t colourKey(const Colour& colour)
{
    std::uint32_t key = 0;
    std::memcpy(&key, &colour, sizeof key);
    return key;
}

constexpr char halfSpace = 0x7E;

// A character the log shows as it is: ASCII that is its own shown character.
bool isPlain(const TextChar& c) { return c.insert == Insert::none && passesUnescaped(c.ch) && c.ch != halfSpace; }

// Anything else: an insert's markup, a character through the table, or an escape.
void appendInsert(std::string& line, const TextChar& c, SignModel model)
{
    const std::string_view argument(&c.ch, 1);
    const auto byte = static_cast<unsigned char>(c.ch);
    switch (c.insert) {
    case Insert::none:
        if (byte >= halfSpace) {
            line += shownUtf8(byte, model);
        } else {
            appendEscaped(line, argument);
        }
        return;
    case Insert::string:
        line += "{string ";
        break;
    case Insert::picture:
        line += "{picture ";
        break;
    case Insert::time:
        line += "{time}";
        return;
    case Insert::date:
        line += "{date ";
        break;
    }
    appendEscaped(line, argument);
    line += '}';
}

// Code points a terminal would act on or hide rather than show: C1 controls,
// line and paragraph separators, direction and zero-width controls.
bool unsafeToShow(char32_t code)
{
    return code < 0xA0 || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E)
        || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF;
}

std::string hexByte(unsigned char byte)
{
    constexpr const char* digits = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

} // namespace

std::string utf8Note(const Utf8Sighting& seen, SignModel model)
{
    if (seen.count == 0)
        return {};
    const char32_t meant = decodeUtf8(seen.first);
    std::string bytes;
    std::string codes;
    std::string shown;
    for (std::size_t i = 0; i < seen.first.size(); ++i) {
        const auto byte = static_cast<unsigned char>(seen.first[i]);
        // Appended: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary at -O3.
        if (i > 0)
            bytes += ' ';
        bytes += hexByte(byte);
        codes += i == 0 ? "" : i + 1 == seen.first.size() ? " and " : ", ";
        codes += "0x" + hexByte(byte);
        shown += shownUtf8(byte, model);
    }
    std::string note = "bytes " + bytes + " look like UTF-8 ";
    if (unsafeToShow(meant)) {
        note += "U+" + hexByte(static_cast<unsigned char>(meant >> 8)) + hexByte(static_cast<unsigned char>(meant));
    } else {
        note += "\"" + seen.first + "\"";
    }
    note += "; a sign shows them as its characters " + codes + " (\"" + shown + "\")";
    if (seen.count > 1)
        note += "; " + std::to_string(seen.count) + " such sequences in this write";
    return note;
}

void appendColourList(std::string& line, const std::vector<TextChar>& chars)
{
    std::vector<Colour> used;
    const TextChar* c = chars.data();
    const TextChar* const end = c + chars.size();
    while (c != end) {
        const std::uint32_t key = colourKey(c->colour);
        if (std::none_of(used.begin(), used.end(), [&](const Colour& u) { return colourKey(u) == key; }))
            used.push_back(c->colour);
        // The rest of this colour's run adds nothing.
        while (c != end && colourKey(c->colour) == key)
            ++c;
    }
    if (used.empty()) {
        line += "no characters";
        return;
    }
    line += used.size() == 1 ? "colour " : "colours ";
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += colourName(used[i]);
    }
}

void appendEscapedMarkup(std::string& line, const std::vector<TextChar>& chars, SignModel model)
{
    const TextChar* c = chars.data();
    const TextChar* const end = c + chars.size();
    // Most pages are all plain printable characters, one byte each: copied
    // in place, the whole page in one pass, until the first that is not.
    const std::size_t start = line.size();
    line.resize(start + chars.size());
    char* out = line.data() + start;
    while (c != end && isPlain(*c))
        *out++ = (c++)->ch;
    line.resize(static_cast<std::size_t>(out - line.data()));
    // The rest run by run, each insert or escaped byte between two runs.
    while (c != end) {
        const TextChar* runEnd = c;
        while (runEnd != end && isPlain(*runEnd))
            ++runEnd;
        const std::size_t at = line.size();
        line.resize(at + static_cast<std::size_t>(runEnd - c));
        out = line.data() + at;
        while (c != runEnd)
            *out++ = (c++)->ch;
        if (c != end)
            appendInsert(line, *c++, model);
    }
}

} // namespace signemu
