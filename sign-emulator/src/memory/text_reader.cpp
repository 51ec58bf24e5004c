/*
 * Turns the stored bytes of a text or string file into pages of styled characters, plus notes
 * about what the emulated sign cannot show. A TextReader walks the bytes once with the cursor at_.
 * step dispatches on the byte under the cursor, and each handler takes the code with its argument
 * bytes and moves the cursor past them. Colour, flash and look are reader state, copied onto every
 * character added. An ESC sequence opens a new page and resets that state; a new-page code starts
 * a page with the same position and mode. The two entry points differ only in stringFile, which
 * makes ESC and new-page codes be noted and skipped.
 */
#include "memory/text_reader.h"

#include <algorithm>
#include <cstddef>

#include "common/byte_escape.h"
#include "common/byte_runs.h"
#include "common/hex_digits.h"
#include "common/utf8_sequences.h"
#include "memory/plain_chars.h"

namespace signemu {
namespace {

constexpr char doubleHigh = 0x05;
constexpr char trueDescenders = 0x06;
constexpr char flashCode = 0x07;
constexpr char extendedCode = 0x08;
constexpr char noHoldCode = 0x09;
constexpr char lineFeed = 0x0A;
constexpr char dateCode = 0x0B;
constexpr char newPageCode = 0x0C;
constexpr char newLineCode = 0x0D;
constexpr char nothingCode = 0x0E;
constexpr char speedControl = 0x0F;
constexpr char stringCode = 0x10;
constexpr char wideOff = 0x11;
constexpr char wideOn = 0x12;
constexpr char timeCode = 0x13;
constexpr char pictureCode = 0x14;
constexpr char slowest = 0x15;
constexpr char fastest = 0x19;
constexpr char fontCode = 0x1A;
constexpr char esc = 0x1B;
constexpr char colourCode = 0x1C;
constexpr char attributeCode = 0x1D;
constexpr char spacingCode = 0x1E;
constexpr char namedPictureCode = 0x1F;
// Bytes taken after the 0x1F code, so a whole named picture call is 15 bytes.
constexpr std::size_t namedPictureArgs = 14;
// Notes past this count are not stored; read() reports them in one closing summary note.
constexpr std::size_t maxNotes = 16;

// Bytes from here up, including 0x80 and above, are plain characters.
constexpr unsigned char firstPrintable = 0x20;
constexpr unsigned char wideAttribute = '0';
constexpr unsigned char doubleWideAttribute = '1';
constexpr unsigned char shadowAttribute = '7';

// Positions accepted without a note; an unknown one is still stored on the page.
bool knownPosition(char c) { return c == ' ' || c == '"' || c == '&' || c == '0' || c == '1' || c == '2'; }

class TextReader {
public:
    // Only a view of the bytes is kept, so they must stay alive until read() returns. The first
    // page exists from the start, so addChar always has a page to write to.
    TextReader(std::string_view data, bool stringFile) : data_(data), stringFile_(stringFile)
    {
        result_.pages.emplace_back();
        result_.pages.back().mode = "o"; // no mode given: the sign chooses (automode)
    }

    ParsedText read()
    {
        // Each handler moves at_ past what it took, and a truncated code moves it to the end.
        while (at_ < data_.size())
            step();
        // This note is pushed directly, so the list can hold maxNotes + 1 entries.
        if (suppressed_ > 0)
            result_.notes.push_back(std::to_string(suppressed_) + " more notes not shown");
        // A trailing page left empty by a final ESC or new-page code is dropped. The first page is
        // never popped, so pages is never empty. Example: "AB\x0C" gives [AB] and [], and the
        // empty page goes.
        if (result_.pages.size() > 1 && result_.pages.back().chars.empty())
            result_.pages.pop_back();
        return std::move(result_);
    }

private:
    // The bytes after the code at `at_`; false (and the rest dropped) if the text ends first.
    bool has(std::size_t args, const char* what)
    {
        // The code byte plus `args` bytes must all lie before the end. Example: size 5, at_ 3:
        // args 1 passes (4 < 5), args 2 cuts off (5 < 5 fails).
        if (at_ + args < data_.size())
            return true;
        cutOff(what);
        return false;
    }

    std::uint8_t marks() const
    {
        // Combines flash and "colour set explicitly" into the per-character mark bits.
        return static_cast<std::uint8_t>((flash_ ? flashMark : 0) | (colourGiven_ ? colourGivenMark : 0));
    }

    void addChar(char c, Insert insert = Insert::none)
    {
        // Each character keeps a snapshot of the current colour, marks and look, so later codes do
        // not change it.
        result_.pages.back().chars.push_back(TextChar{c, colour_, insert, marks(), look_});
    }

    // Sets or clears only `bits`, leaving the character-set and other look bits alone.
    void setLook(std::uint8_t bits, bool on) { look_ = static_cast<std::uint8_t>(on ? look_ | bits : look_ & ~bits); }

    void step()
    {
        // The cast matters: with a signed char, bytes 0x80 and above would be negative and fall
        // into the switch instead of plainRun.
        if (static_cast<unsigned char>(data_[at_]) >= firstPrintable)
            return plainRun();
        const char c = data_[at_];
        switch (c) {
        case esc:
            return modeSequence();
        case colourCode:
            return colour();
        case doubleHigh:
        case trueDescenders:
            return tallLetters(c);
        case flashCode:
            return flash();
        case extendedCode:
            return extended();
        case noHoldCode:
            // Applies to the current page; newPage carries it onto the pages that follow.
            result_.pages.back().noHold = true;
            ++at_;
            return;
        case lineFeed:
        case nothingCode:
            ++at_; // no meaning in text
            return;
        case dateCode:
            return dateInsert();
        case newPageCode:
        case newLineCode:
            return newPage();
        case speedControl:
            noteOnce("speed control code (0x0F) not understood; skipped");
            ++at_;
            return;
        case stringCode:
            return stringCall();
        case wideOff:
        case wideOn:
            // Both codes work the same wide bit, 0x12 setting it and 0x11 clearing it.
            setLook(look::wideCode, c == wideOn);
            ++at_;
            return;
        case timeCode:
            // A placeholder character marked Insert::time.
            addChar('t', Insert::time);
            ++at_;
            return;
        case pictureCode:
            return pictureCall();
        default:
            // Left here are the character set, attribute, spacing and named picture codes, speeds
            // 0x15..0x19, and unknown bytes.
            return lookCode(c);
        }
    }

    // A run of plain characters in one look, added in one pass.
    void plainRun()
    {
        // The byte at at_ is already known to be printable, so the search for the run's end starts
        // one past it.
        const std::size_t end = firstByteBelow(data_, at_ + 1, firstPrintable);
        const TextChar look{' ', colour_, Insert::none, marks(), look_};
        auto& chars = result_.pages.back().chars;
        chars.insert(chars.end(), PlainChars(data_.data() + at_, look), PlainChars(data_.data() + end, look));
        const std::string_view run = data_.substr(at_, end - at_);
        // Only runs with a byte above 0x7F are scanned for UTF-8, which spares plain ASCII.
        if (hasHighByte(run))
            findUtf8(run);
        at_ = end;
    }

    void findUtf8(std::string_view run)
    {
        Utf8Sighting& seen = result_.utf8;
        for (std::size_t at = 0; at < run.size();) {
            // A length of 0 means no multi-byte sequence starts here, so the scan moves one byte.
            const std::size_t length = utf8SequenceAt(run, at);
            if (length == 0) {
                ++at;
                continue;
            }
            // count grows with each sequence in every run of the text; first is set once, from the
            // earliest sighting.
            if (seen.count++ == 0)
                seen.first = run.substr(at, length);
            at += length;
        }
    }

    // Codes that change how letters look: kept with each character that follows, or noted and
    // skipped where a one-line 7-row sign shows nothing of them.
    void lookCode(char c)
    {
        switch (c) {
        case fontCode:
            if (!has(1, "character set code"))
                return;
            characterSet(data_[at_ + 1]);
            at_ += 2;
            return;
        case attributeCode:
            if (!has(2, "character attribute code"))
                return;
            // Takes an attribute byte and a switch byte; only '1' turns the attribute on, and any
            // other byte turns it off.
            attribute(static_cast<unsigned char>(data_[at_ + 1]), data_[at_ + 2] == '1');
            at_ += 3;
            return;
        case spacingCode:
            if (!has(1, "spacing code"))
                return;
            // Any other spacing value is taken silently; both forms consume two bytes.
            if (data_[at_ + 1] == '1')
                noteOnce("fixed-width spacing shown proportional");
            at_ += 2;
            return;
        case namedPictureCode:
            if (!has(namedPictureArgs, "named picture call"))
                return;
            // The note quotes 9 bytes starting two after the code, but the call consumes all 15
            // bytes.
            noteOnce("named picture " + escapeBytes(data_.substr(at_ + 2, 9)) + " not drawn");
            at_ += 1 + namedPictureArgs;
            return;
        default:
            return speedOrUnknown(c);
        }
    }

    // '1'..'>' are the sets the sign has; the custom sets W-Z hold nothing here.
    void characterSet(char code)
    {
        if (code >= '1' && code <= '>') {
            // Stores code - '0' in the set bits. Example: '3' gives 3, '>' gives 14.
            look_ = static_cast<std::uint8_t>((look_ & ~look::setMask) | (code - '0'));
            return;
        }
        // An unknown set clears the set bits to 0, the standard set.
        look_ = static_cast<std::uint8_t>(look_ & ~look::setMask);
        noteOnce("character set " + escapeByte(code)
            + (code >= 'W' && code <= 'Z' ? " is a custom set, which this sign has not been given; standard used"
                                          : " not understood; standard used"));
    }

    void attribute(unsigned char code, bool on)
    {
        switch (code) {
        case wideAttribute:
            return setLook(look::wide, on);
        case doubleWideAttribute:
            return setLook(look::doubleWide, on);
        case shadowAttribute:
            return setLook(look::shadow, on);
        default:
            // An unknown attribute being switched off is dropped without a note.
            if (on)
                noteOnce("character attribute " + escapeByte(static_cast<char>(code)) + " not drawn");
        }
    }

    void speedOrUnknown(char c)
    {
        if (c >= slowest && c <= fastest) {
            // Maps 0x15..0x19 to speeds 1..5. Example: 0x17 gives 3. newPage copies the speed
            // forward.
            result_.pages.back().speed = static_cast<std::uint8_t>(c - slowest + 1);
        } else {
            noteOnce("control byte " + escapeBytes(data_.substr(at_, 1)) + " not understood; skipped");
        }
        ++at_;
    }

    void tallLetters(char c)
    {
        // Both codes take one argument byte, which is skipped after the note.
        if (!has(1, c == doubleHigh ? "double-height code" : "true-descenders code"))
            return;
        noteOnce(c == doubleHigh ? "double-height characters: no effect on this one-line 7-row sign"
                                 : "true descenders: no effect on this 7-row sign");
        at_ += 2;
    }

    void flash()
    {
        if (!has(1, "flash code"))
            return;
        // Flash is on only for '1'; any other argument turns it off.
        flash_ = data_[at_ + 1] == '1';
        at_ += 2;
    }

    void dateInsert()
    {
        if (!has(1, "date code"))
            return;
        if (data_[at_ + 1] >= '0' && data_[at_ + 1] <= '9') {
            addChar(data_[at_ + 1], Insert::date);
        } else {
            noteOnce("date format " + escapeBytes(data_.substr(at_ + 1, 1)) + " not understood; nothing shown");
        }
        at_ += 2;
    }

    void stringCall()
    {
        if (!has(1, "string call"))
            return;
        if (stringFile_) {
            // In a text file the call becomes a placeholder carrying the byte after the code;
            // inside a string it is dropped.
            noteOnce("a string called inside a string is not shown");
        } else {
            addChar(data_[at_ + 1], Insert::string);
        }
        at_ += 2;
    }

    void pictureCall()
    {
        if (!has(1, "picture call"))
            return;
        addChar(data_[at_ + 1], Insert::picture);
        at_ += 2;
    }

    void extended()
    {
        if (!has(1, "extended character code"))
            return;
        const auto code = static_cast<unsigned char>(data_[at_ + 1]);
        at_ += 2;
        // 0x20..0x61: accented letters and signs; 0x62..0x79: the euro sign and the pictographs.
        // Each stands for the byte 0x60 above it, which may also come raw.
        if (code >= 0x20 && code <= 0x79) {
            // Example: 0x21 becomes byte 0x81, and 0x79 becomes 0xD9.
            addChar(static_cast<char>(code + 0x60));
        } else if (code >= 0x7A && code <= 0x7E) {
            // Codes 0x7A..0x7E name counters 1..5.
            noteOnce("counter " + std::to_string(code - 0x7A + 1) + " value: this sign has no counters; nothing shown");
        } else if (code == 0x1C || code == 0x1D) {
            noteOnce("temperature: this sign has no thermometer; nothing shown");
        } else {
            noteOnce("extended character code " + escapeBytes(std::string(1, static_cast<char>(code)))
                + " not understood; nothing shown");
        }
    }

    void modeSequence()
    {
        if (stringFile_) {
            noteOnce("mode sequence (ESC) inside a string ignored");
            // Skips the ESC and up to two bytes after it, clamped so at_ never passes the end; no
            // cut-off note is made.
            at_ += std::min<std::size_t>(3, data_.size() - at_);
            return;
        }
        if (!has(2, "position/mode sequence"))
            return;
        const char position = data_[at_ + 1];
        std::string mode(1, data_[at_ + 2]);
        std::size_t length = 3;
        // Mode 'n' takes one more byte. Example: ESC ' ' 'n' '1' gives mode "n1" and consumes 4
        // bytes.
        if (mode == "n") {
            if (!has(3, "special mode sequence"))
                return;
            mode += data_[at_ + 3];
            length = 4;
        }
        if (!knownPosition(position))
            noteOnce(
                "display position " + escapeBytes(std::string(1, position)) + " not understood; shown in the middle");
        Page& current = result_.pages.back();
        // The first page is reused only while it is empty and no ESC has opened it. So two ESC
        // sequences in a row leave an empty page between them, and only a trailing empty page is
        // later dropped.
        if (!current.chars.empty() || started_) {
            result_.pages.emplace_back();
            colour_ = Colour{}; // a new message starts in the sign's own colour and look
            colourGiven_ = false;
            flash_ = false;
            look_ = 0;
        }
        // Stays true for the rest of the read.
        started_ = true;
        result_.pages.back().position = position;
        result_.pages.back().mode = mode;
        at_ += length;
    }

    // Same position and mode, next page of the message.
    void newPage()
    {
        // The code byte is consumed before the string check, so it is skipped in both cases.
        ++at_;
        if (stringFile_) {
            noteOnce("new page or line inside a string ignored");
            return;
        }
        // Colour, flash and look are reader state and simply carry on; only these page fields are
        // copied explicitly.
        const Page& current = result_.pages.back();
        Page next;
        next.position = current.position;
        next.mode = current.mode;
        next.speed = current.speed;
        next.noHold = current.noHold;
        next.shadowColour = current.shadowColour;
        result_.pages.push_back(std::move(next));
    }

    void colour()
    {
        if (!has(1, "colour code"))
            return;
        const char code = data_[at_ + 1];
        // 'Z' and 'Y' take six hex digits, 8 bytes in all. 'Y' sets the page's shadow colour and
        // 'Z' the text colour.
        if (code == 'Z' || code == 'Y') {
            if (!has(7, "RGB colour code"))
                return;
            const auto value = parseHex(data_.substr(at_ + 2, 6));
            if (!value) {
                noteOnce("RGB colour " + escapeBytes(data_.substr(at_ + 2, 6)) + " is not six hex digits; skipped");
            } else {
                // Example: "FF8000" gives r 255, g 128, b 0; each shift is truncated to its low
                // byte.
                const Rgb rgb{static_cast<std::uint8_t>(*value >> 16), static_cast<std::uint8_t>(*value >> 8),
                    static_cast<std::uint8_t>(*value)};
                if (code == 'Y') {
                    result_.pages.back().shadowColour = rgb;
                } else {
                    colour_ = Colour::fixed(rgb);
                    colourGiven_ = true;
                }
            }
            // All 8 bytes are skipped even when the digits are bad.
            at_ += 8;
            return;
        }
        // Other codes take one argument byte; an unknown one is skipped with a note.
        if (const auto chosen = colourFromCode(code)) {
            colour_ = *chosen;
            colourGiven_ = true;
        } else {
            noteOnce("colour code " + escapeBytes(std::string(1, code)) + " not understood; skipped");
        }
        at_ += 2;
    }

    void cutOff(const std::string& what)
    {
        noteOnce(what + " cut off at the end of the text; dropped");
        // Moving the cursor to the end stops read()'s loop, so nothing after the truncated code is
        // parsed.
        at_ = data_.size();
    }

    void noteOnce(std::string text)
    {
        // An exact repeat of a stored note is dropped uncounted; a note refused by the cap is
        // counted again each time it recurs.
        if (std::find(result_.notes.begin(), result_.notes.end(), text) != result_.notes.end())
            return;
        if (result_.notes.size() < maxNotes) {
            result_.notes.push_back(std::move(text));
        } else {
            ++suppressed_;
        }
    }

    std::string_view data_;
    bool stringFile_;
    // Index of the next unread byte in data_.
    std::size_t at_ = 0;
    bool started_ = false; // an ESC sequence already opened the current page
    Colour colour_;
    bool colourGiven_ = false;
    bool flash_ = false;
    // Bits for the character set and the wide, double-wide and shadow attributes.
    std::uint8_t look_ = 0;
    std::size_t suppressed_ = 0;
    ParsedText result_;
};

} // namespace

ParsedText parseTextData(std::string_view data) { return TextReader(data, false).read(); }

// ESC and new-page codes are skipped here, so the result keeps its single page.
ParsedText parseStringData(std::string_view data) { return TextReader(data, true).read(); }

} // namespace signemu
