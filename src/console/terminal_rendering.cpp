#include "console/terminal_rendering.h"

#include "console/cp437_unicode.h"

namespace {

void appendUtf8(std::string& out, char32_t character)
{
    const auto value = static_cast<std::uint32_t>(character);
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        // Every code page 437 picture lies in the Basic Multilingual Plane.
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

constexpr unsigned tabWidth = 8;

} // namespace

std::string renderLineForTerminal(const ByteString& line, TerminalCharset charset)
{
    std::string out;
    out.reserve(line.size() + 1);
    unsigned column = 0; // from 0, since the last line break

    const std::uint8_t* const bytes = line.data();
    const std::size_t size = line.size();
    for (std::size_t at = 0; at < size; ++at) {
        // Runs of plain ASCII, the bulk of any message, go across whole.
        std::size_t end = at;
        while (end < size && bytes[end] >= 0x20 && bytes[end] < 0x7F) {
            ++end;
        }
        if (end > at) {
            out.append(reinterpret_cast<const char*>(bytes + at), end - at);
            column += static_cast<unsigned>(end - at);
            at = end - 1;
            continue;
        }
        const std::uint8_t byte = bytes[at];
        switch (byte) {
        case 0x07: // bell
        case 0x0B: // vertical tab
        case 0x0C: // form feed
        case 0x1D: // cursor left
        case 0x1E: // cursor up
        case 0x1F: // cursor down
            break;
        case 0x09:
            do {
                out.push_back(' ');
                ++column;
            } while (column % tabWidth != 0);
            break;
        case 0x0A:
        case 0x0D:
            out.push_back('\n');
            column = 0;
            break;
        case 0x00: // an empty cell
        case 0x1C: // cursor right over an untouched cell
            out.push_back(' ');
            ++column;
            break;
        default:
            if (charset == TerminalCharset::utf8) {
                appendUtf8(out, cp437ToUnicode(byte));
            } else {
                out.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
            }
            ++column;
            break;
        }
    }
    out.push_back('\n');
    return out;
}
