#include "commands/page_log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "common/byte_escape.h"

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

// A character the log shows as it is.
bool isPlain(const TextChar& c) { return c.insert == Insert::none && passesUnescaped(c.ch); }

// Anything else: an insert's markup, or a character's escape.
void appendInsert(std::string& line, const TextChar& c)
{
    const std::string_view argument(&c.ch, 1);
    switch (c.insert) {
    case Insert::none:
        appendEscaped(line, argument);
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

} // namespace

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

void appendEscapedMarkup(std::string& line, const std::vector<TextChar>& chars)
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
            appendInsert(line, *c++);
    }
}

} // namespace signemu
