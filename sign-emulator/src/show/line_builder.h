#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "memory/sign_clock.h"
#include "memory/sign_memory.h"
#include "show/shown_line.h"

namespace signemu {

// How a LineBuilder works: keeping every cell for drawing, or only sizing the line.
struct LineWork {
    bool keepCells = true;
    StringSizes* strings = nullptr;    // when sizing: what string calls add, worked out once per string
    std::size_t limit = maxShownCells; // cells at the most
    bool inString = false;             // the characters are a string's own, and a string calls no other
};

// Fills in a page's inserts character by character, into the cells the sign
// draws, until the line holds its most cells.
class LineBuilder {
public:
    LineBuilder(
        const SignMemory* memory, const SignClock& clock, const CalendarTime& now, bool compressed, LineWork work = {});

    void add(const TextChar& c, const Colour& colour);
    // The colour of shadows (0x1C Y of the page being built).
    void setShadowColour(const std::optional<Rgb>& colour) { shadowColour_ = colour; }

    std::size_t cellCount() const { return cells_; }
    // Columns so far, the gap after the last cell included.
    long long columns() const { return columns_; }

    LineSize size() const;
    // The line, with its cells if they were kept.
    ShownLine finish();

private:
    bool full() const { return cells_ >= work_.limit; }
    // Cells from here on still start on the face, where slide moves them one by one.
    bool onTheFace() const { return columns_ < matrixColumns; }

    void addString(char label, const Colour& colour);
    void addStringSizes(const MemoryFile& file, std::size_t from);
    void addPicture(const TextChar& c, const Colour& colour);
    void addChar(char ch, const Colour& colour, bool flash, std::uint8_t look);
    void push(const ShownCell& cell);

    const SignMemory* memory_;
    const SignClock& clock_;
    const CalendarTime& now_;
    bool compressed_;
    SignModel model_;
    std::optional<Rgb> shadowColour_;
    LineWork work_;
    std::size_t cells_ = 0;
    long long columns_ = 0;
    bool hasTime_ = false;
    std::vector<int> lefts_; // where the cells that start on the face start
    ShownLine line_;
};

} // namespace signemu
