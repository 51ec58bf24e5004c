/*
 * Turns a page into the line the sign draws, or only into that line's size. Both feed every
 * character, with its colour, through one LineBuilder. expandPage keeps the cells, while
 * measurePage keeps none and takes each called string from the StringSizes cache.
 */
#include "show/shown_line.h"

#include "show/line_builder.h"

namespace signemu {

ShownLine expandPage(
    const Page& page, const SignMemory* memory, const SignClock& clock, const CalendarTime& now, bool compressed)
{
    LineBuilder builder(memory, clock, now, compressed);
    builder.setShadowColour(page.shadowColour);
    for (const auto& c : page.chars)
        builder.add(c, c.colour);
    return builder.finish();
}

LineSize measurePage(const Page& page, const SignMemory* memory, const SignClock& clock, const CalendarTime& now,
    bool compressed, StringSizes& strings)
{
    LineWork work;
    work.keepCells = false;
    work.strings = &strings;
    LineBuilder builder(memory, clock, now, compressed, work);
    for (const auto& c : page.chars)
        builder.add(c, c.colour);
    return builder.size();
}

} // namespace signemu
