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
        if (full())
            return;
        switch (c.insert) {
        case Insert::none:
            return addChar(c.ch, colour, c.flash);
        case Insert::string:
            return addString(c.ch, colour);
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
    bool full() const { return line_.cells.size() >= maxShownCells; }

    void addString(char label, const Colour& colour)
    {
        const MemoryFile* file = memory_ && !inString_ ? memory_->find(label, FileType::string) : nullptr;
        if (file == nullptr)
            return; // a missing or empty string shows nothing, and a string never calls another
        inString_ = true;
        for (auto inner = file->chars.begin(); inner != file->chars.end() && !full(); ++inner)
            add(*inner, inner->colourGiven ? inner->colour : colour);
        inString_ = false;
    }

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
        push(cell);
    }

    void push(const ShownCell& cell)
    {
        if (full())
            return;
        const ColourEffect effect = cell.colour.effect;
        line_.hasEffect = line_.hasEffect
            || (effect != ColourEffect::fixed && effect != ColourEffect::autocolour
                && effect != ColourEffect::colourMix);
        line_.hasFlash = line_.hasFlash || cell.flash;
        line_.width += cell.width;
        line_.cells.push_back(cell);
    }

    const SignMemory* memory_;
    const SignClock& clock_;
    const CalendarTime& now_;
    bool compressed_;
    bool inString_ = false;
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
