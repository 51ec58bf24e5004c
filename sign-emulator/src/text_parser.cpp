/*
 * Parses the sign's text data into pages of coloured characters, plus notes on anything shown
 * differently or dropped. TextReader walks the bytes once. Printable runs are added to the current
 * page in the current colour, ESC sequences open pages and set position and mode, and colour codes
 * change the colour. Font and speed bytes are noted and skipped. A sequence cut off by the end of
 * the data stops the walk, and notes past the cap are only counted.
 */
#include "text_parser.h"

#include <cstdio>

#include "byte_escape.h"
#include "hex_digits.h"

namespace signemu {
namespace {

constexpr char esc = 0x1B;
constexpr char colourByte = 0x1C;
constexpr char fontByte = 0x1A;
constexpr char slowest = 0x15;
constexpr char fastest = 0x19;
constexpr std::size_t maxNotes = 16;

bool knownPosition(char c) { return c == ' ' || c == '"' || c == '&' || c == '0' || c == '1' || c == '2'; }

class TextReader {
public:
    explicit TextReader(std::string_view data) : data_(data)
    {
        result_.pages.emplace_back();
        result_.pages.back().mode = "o"; // no mode given: the sign chooses (automode)
    }

    ParsedText read()
    {
        while (at_ < data_.size())
            step();
        // The count of notes past the cap becomes one extra note, so the list can end one longer
        // than maxNotes.
        if (suppressed_ > 0)
            result_.notes.push_back(std::to_string(suppressed_) + " more notes not shown");
        // A last page opened by an ESC sequence with no characters after it is dropped. A lone
        // page is kept even when it is empty.
        if (result_.pages.size() > 1 && result_.pages.back().chars.empty())
            result_.pages.pop_back();
        return std::move(result_);
    }

private:
    void step()
    {
        const char c = data_[at_];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            // A run of plain characters in one colour, taken in one go; in
            // locals, as stores through char pointers may alias any member.
            auto& chars = result_.pages.back().chars;
            const char* const text = data_.data();
            const std::size_t size = data_.size();
            std::size_t end = at_ + 1;
            // The subtraction wraps bytes below 0x20 to large values, so this one comparison keeps
            // only 0x20..0x7E. ESC (0x1B) becomes 0xFB and ends the run.
            while (end < size && static_cast<unsigned char>(text[end] - 0x20) < 0x5F)
                ++end;
            const std::size_t first = chars.size();
            // One resize fills every new cell with the current colour, so the loop only writes the
            // characters.
            chars.resize(first + (end - at_), TextChar{' ', colour_});
            TextChar* out = chars.data() + first;
            for (std::size_t i = at_; i < end; ++i, ++out)
                out->ch = text[i];
            at_ = end;
        } else if (c == esc) {
            modeSequence();
        } else if (c == colourByte) {
            colourCode();
        } else if (c == fontByte) {
            // The font byte needs one byte after it, and both bytes are consumed.
            if (at_ + 1 >= data_.size())
                return cutOff("font selection");
            note("font selection " + escapeBytes(data_.substr(at_ + 1, 1)) + " shown in the one 5x7 font");
            at_ += 2;
        } else if (c >= slowest && c <= fastest) {
            // Speed bytes 0x15..0x19 map to 1..5, so 0x17 gives speed 3.
            note("speed " + std::to_string(c - slowest + 1) + " shown at the emulator's one speed");
            ++at_;
        } else {
            note("control byte " + escapeBytes(data_.substr(at_, 1)) + " not understood; skipped");
            ++at_;
        }
    }

    void modeSequence()
    {
        // ESC, position and mode code must all be present. A special mode ('n') needs a fourth
        // byte.
        if (at_ + 2 >= data_.size())
            return cutOff("position/mode sequence");
        const char position = data_[at_ + 1];
        std::string mode(1, data_[at_ + 2]);
        std::size_t length = 3;
        if (mode == "n") {
            if (at_ + 3 >= data_.size())
                return cutOff("special mode sequence");
            mode += data_[at_ + 3];
            length = 4;
        }
        // An unknown position is still stored on the page as given.
        if (!knownPosition(position))
            note("display position " + escapeBytes(std::string(1, position)) + " not understood; shown in the middle");
        Page& current = result_.pages.back();
        // The first sequence in the data takes over the initial automode page. Every later one
        // opens a new page even when the current page has no characters, so two sequences in a row
        // leave an empty page between them.
        if (!current.chars.empty() || started_) {
            result_.pages.emplace_back();
            colour_ = Colour{}; // a new message starts in the sign's own colour
        }
        started_ = true;
        result_.pages.back().position = position;
        result_.pages.back().mode = mode;
        at_ += length;
    }

    void colourCode()
    {
        if (at_ + 1 >= data_.size())
            return cutOff("colour code");
        const char code = data_[at_ + 1];
        if (code == 'Z') {
            // 'Z' needs six hex digits after it, eight bytes in all.
            if (at_ + 8 > data_.size())
                return cutOff("RGB colour code");
            const auto value = parseHex(data_.substr(at_ + 2, 6));
            if (!value) {
                note("RGB colour " + escapeBytes(data_.substr(at_ + 2, 6)) + " is not six hex digits; skipped");
            } else {
                // Splits the value into channels, so 0xFF8000 gives red 0xFF, green 0x80 and blue
                // 0x00.
                colour_ = Colour::fixed(Rgb{static_cast<std::uint8_t>(*value >> 16),
                    static_cast<std::uint8_t>(*value >> 8), static_cast<std::uint8_t>(*value)});
            }
            // The eight bytes are skipped whether or not the digits parsed.
            at_ += 8;
            return;
        }
        if (const auto colour = colourFromCode(code)) {
            colour_ = *colour;
        } else {
            note("colour code " + escapeBytes(std::string(1, code)) + " not understood; skipped");
        }
        at_ += 2;
    }

    void cutOff(const std::string& what)
    {
        note(what + " cut off at the end of the text; dropped");
        // Moving to the end stops read's loop, so nothing after a truncated sequence is parsed.
        at_ = data_.size();
    }

    void note(std::string text)
    {
        // Only the first maxNotes notes are kept as text; the rest are counted for the summary
        // note.
        if (result_.notes.size() < maxNotes) {
            result_.notes.push_back(std::move(text));
        } else {
            ++suppressed_;
        }
    }

    std::string_view data_;
    std::size_t at_ = 0;
    bool started_ = false; // an ESC sequence already opened the current page
    Colour colour_;
    std::size_t suppressed_ = 0;
    ParsedText result_;
};

} // namespace

ParsedText parseTextData(std::string_view data) { return TextReader(data).read(); }

} // namespace signemu
