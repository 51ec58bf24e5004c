#include "show/line_builder.h"

#include <algorithm>

#include "show/font5x7.h"
#include "show/sign_glyphs.h"
#include "show/string_sizes.h"

namespace signemu {
namespace {

constexpr char halfSpace = 0x7E;

bool changesOverTime(ColourEffect effect)
{
    return effect != ColourEffect::fixed && effect != ColourEffect::autocolour && effect != ColourEffect::colourMix;
}

} // namespace

LineBuilder::LineBuilder(
    const SignMemory* memory, const SignClock& clock, const CalendarTime& now, bool compressed, LineWork work)
    : memory_(memory), clock_(clock), now_(now), compressed_(compressed),
      model_(memory != nullptr ? memory->model : defaultModel), work_(work)
{
}

void LineBuilder::add(const TextChar& c, const Colour& colour)
{
    if (full())
        return;
    switch (c.insert) {
    case Insert::none:
        return addChar(c.ch, colour, c.flash(), c.look);
    case Insert::string:
        return addString(c.ch, colour);
    case Insert::picture:
        return addPicture(c, colour);
    case Insert::time:
        hasTime_ = true;
        for (const char ch : timeText(clock_, now_))
            addChar(ch, colour, c.flash(), c.look);
        return;
    case Insert::date:
        hasTime_ = true;
        for (const char ch : dateText(now_, c.ch))
            addChar(ch, colour, c.flash(), c.look);
        return;
    }
}

void LineBuilder::addString(char label, const Colour& colour)
{
    const MemoryFile* file = memory_ && !work_.inString ? memory_->find(label, FileType::string) : nullptr;
    if (file == nullptr)
        return; // a missing or empty string shows nothing, and a string never calls another
    work_.inString = true;
    // One by one while the cells are kept or still start on the face; past that, sizing takes the rest whole.
    std::size_t i = 0;
    for (; i < file->chars.size() && !full() && (work_.keepCells || !work_.strings || onTheFace()); ++i) {
        const TextChar& inner = file->chars[i];
        add(inner, inner.colourGiven() ? inner.colour : colour);
    }
    if (i < file->chars.size() && !full())
        addStringSizes(*file, i);
    work_.inString = false;
}

// The string's characters from `from` on, added by their running totals:
// all that fit whole at once, then the one that reaches the limit cell by
// cell. A character that would come once the line is full adds nothing, as in add().
void LineBuilder::addStringSizes(const MemoryFile& file, std::size_t from)
{
    const StringSizes::Sums& sums = work_.strings->of(file, compressed_);
    const std::size_t fullAt = sums.cells[from] + (work_.limit - cells_);
    const auto reached
        = std::lower_bound(sums.cells.begin() + static_cast<std::ptrdiff_t>(from), sums.cells.end(), fullAt);
    auto to = static_cast<std::size_t>(reached - sums.cells.begin());
    if (reached == sums.cells.end() || *reached != fullAt)
        --to;
    columns_ += sums.columns[to] - sums.columns[from];
    cells_ += sums.cells[to] - sums.cells[from];
    hasTime_ = hasTime_ || sums.times[to] != sums.times[from];
    if (to < file.chars.size() && !full())
        add(file.chars[to], Colour{}); // the colour is no part of the size
}

void LineBuilder::addPicture(const TextChar& c, const Colour& colour)
{
    const MemoryFile* file = memory_ ? memory_->find(c.ch, FileType::dots) : nullptr;
    if (file == nullptr || file->columns == 0)
        return addChar(c.ch, colour, c.flash(), c.look); // the sign prints the label of a picture it lacks
    ShownCell cell;
    cell.picture = file;
    cell.flash = c.flash();
    cell.width = static_cast<int>(file->columns) + 1;
    push(cell);
}

void LineBuilder::addChar(char ch, const Colour& colour, bool flash, std::uint8_t look)
{
    ShownCell cell;
    cell.ch = ch;
    cell.colour = colour;
    cell.flash = flash;
    cell.compressed = compressed_;
    if (ch == halfSpace) {
        cell.glyph = &glyphFor(' ');
        cell.width = 3;
        return push(cell);
    }
    const auto byte = static_cast<unsigned char>(ch);
    cell.look = charLook(look, model_);
    // The extended characters have no five-high form: they keep their seven rows.
    cell.look.small = cell.look.small && byte < firstExtended;
    if (byte >= firstExtended) {
        cell.glyph = &signGlyph(byte, model_);
    }
    if (cell.look.shadow)
        cell.shadowColour = shadowColour_;
    cell.width = cellColumns(cell.look, compressed_) + 1;
    push(cell);
}

void LineBuilder::push(const ShownCell& cell)
{
    if (full())
        return;
    if (onTheFace())
        lefts_.push_back(static_cast<int>(columns_));
    if (work_.keepCells) {
        line_.hasEffect = line_.hasEffect || changesOverTime(cell.colour.effect);
        line_.hasFlash = line_.hasFlash || cell.flash;
        line_.cells.push_back(cell);
        line_.cells.back().left = static_cast<int>(columns_);
    }
    columns_ += cell.width;
    ++cells_;
}

LineSize LineBuilder::size() const
{
    LineSize size;
    size.width = static_cast<int>(std::max(0LL, columns_ - 1));
    size.cells = cells_;
    size.hasTime = hasTime_;
    const int lineLeft = centredLeft(size.width);
    for (const int left : lefts_)
        size.slideColumns += slideTravel(lineLeft, left);
    return size;
}

ShownLine LineBuilder::finish()
{
    line_.size = size();
    return std::move(line_);
}

} // namespace signemu
