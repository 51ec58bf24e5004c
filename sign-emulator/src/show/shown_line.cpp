#include "show/shown_line.h"

#include "show/font5x7.h"

namespace signemu {
namespace {

constexpr char halfSpace = 0x7E;
constexpr int compressedGlyphWidth = 3;

class LineBuilder {
public:
    LineBuilder(const SignMemory* memory, const SignClock& clock, const CalendarTime& now, bool compressed)
        : memory_(memory), clock_(clock), now_(now), compressed_(compressed)
    {
    }

    void add(const TextChar& c, const Colour& colour)
    {
        switch (c.insert) {
        case Insert::none:
            return addChar(c.ch, colour, c.flash);
        case Insert::string: {
            const MemoryFile* file = memory_ ? memory_->find(c.ch, FileType::string) : nullptr;
            if (file == nullptr)
                return; // a missing or empty string shows nothing
            for (const auto& inner : file->chars)
                add(inner, inner.colourGiven ? inner.colour : colour);
            return;
        }
        case Insert::picture: {
            const MemoryFile* file = memory_ ? memory_->find(c.ch, FileType::dots) : nullptr;
            if (file == nullptr || file->columns == 0) {
                addChar(c.ch, colour, c.flash); // the sign prints the label of a picture it lacks
                return;
            }
            ShownCell cell;
            cell.picture = file;
            cell.flash = c.flash;
            cell.width = static_cast<int>(file->columns) + 1;
            push(cell);
            return;
        }
        case Insert::time:
            line_.hasTime = true;
            for (const char ch : timeText(clock_, now_))
                addChar(ch, colour, c.flash);
            return;
        case Insert::date:
            line_.hasTime = true;
            for (const char ch : dateText(now_, c.ch))
                addChar(ch, colour, c.flash);
            return;
        }
    }

    ShownLine finish()
    {
        if (line_.width > 0)
            line_.width -= 1;
        return std::move(line_);
    }

private:
    void addChar(char ch, const Colour& colour, bool flash)
    {
        ShownCell cell;
        cell.ch = ch;
        cell.colour = colour;
        cell.flash = flash;
        cell.compressed = compressed_;
        if (ch == halfSpace) {
            cell.ch = ' ';
            cell.width = 3;
        } else {
            cell.width = (compressed_ ? compressedGlyphWidth : glyphWidth) + 1;
        }
        line_.hasEffect = line_.hasEffect
            || (colour.effect != ColourEffect::fixed && colour.effect != ColourEffect::autocolour
                && colour.effect != ColourEffect::colourMix);
        push(cell);
    }

    void push(const ShownCell& cell)
    {
        line_.hasFlash = line_.hasFlash || cell.flash;
        line_.width += cell.width;
        line_.cells.push_back(cell);
    }

    const SignMemory* memory_;
    const SignClock& clock_;
    const CalendarTime& now_;
    bool compressed_;
    ShownLine line_;
};

} // namespace

ShownLine expandPage(
    const Page& page, const SignMemory* memory, const SignClock& clock, const CalendarTime& now, bool compressed)
{
    LineBuilder builder(memory, clock, now, compressed);
    for (const auto& c : page.chars)
        builder.add(c, c.colour);
    return builder.finish();
}

} // namespace signemu
