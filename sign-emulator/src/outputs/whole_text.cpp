/*
 * Draws every page in the show list as one tall still picture. Each page's expanded line is split
 * at cell boundaries into rows of at most wholeRowColumns LEDs. Each row is rendered a face width
 * at a time by drawLine and copied into one LedGrid, and the grid is scaled into an Image. Text
 * rows stop at maxWholeRows, with an unlit LED row between pages.
 */
#include "outputs/whole_text.h"

#include <algorithm>

#include "memory/show_list.h"
#include "memory/sign_clock.h"
#include "outputs/png_writer.h"
#include "show/line_drawing.h"
#include "show/shown_line.h"

namespace signemu {
namespace {

// Where each row of `line` starts: between cells, at most wholeRowColumns apart.
std::vector<int> rowStarts(const ShownLine& line)
{
    std::vector<int> starts{0};
    for (const ShownCell& cell : line.cells) {
        // A row breaks before a cell that would carry it past wholeRowColumns, unless that cell
        // already starts the row; with 6-column cells a break falls at 480, and a lone wider
        // picture stays in one row.
        if (cell.left + cell.width - starts.back() > wholeRowColumns && cell.left > starts.back())
            starts.push_back(cell.left);
    }
    return starts;
}

// Columns `from` to `to` of the line, as LED rows appended to `grid`.
void appendRow(LedGrid& grid, const ShownLine& line, int from, int to)
{
    to = std::min(to, from + grid.columns); // a single picture wider than a row is cut
    const std::size_t top = grid.leds.size();
    grid.leds.resize(top + static_cast<std::size_t>(matrixRows * grid.columns));
    // The face is 80 columns: the row is drawn a face's width at a time.
    for (int offset = 0; from + offset < to; offset += matrixColumns) {
        LedFrame face;
        // The negative offset slides the line left, so its column from + offset lands on face
        // column 0.
        drawLine(face, line, -(from + offset), 0, 0);
        for (int row = 0; row < matrixRows; ++row) {
            for (int column = 0; column < matrixColumns && from + offset + column < to; ++column) {
                grid.leds[top + static_cast<std::size_t>(row * grid.columns + offset + column)] = face.at(column, row);
            }
        }
    }
    grid.rows += matrixRows;
}

} // namespace

Image drawWholeText(const SignMemory& memory, std::time_t hostNow, bool& cut)
{
    cut = false;
    const CalendarTime now = clockAt(memory.clock, hostNow);
    LedGrid grid;
    grid.columns = wholeRowColumns;
    int rows = 0;
    for (const ShowEntry& entry : showPages(memory, hostNow).entries) {
        const ShownLine line = expandPage(*entry.page, &memory, memory.clock, now);
        const std::vector<int> starts = rowStarts(line);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // Counts text rows only, not spacer rows; break leaves only this page, and every later
            // page breaks at once too, so cut stays true.
            if (rows == maxWholeRows) {
                cut = true;
                break;
            }
            if (i == 0 && grid.rows > 0) {
                grid.leds.resize(grid.leds.size() + static_cast<std::size_t>(grid.columns));
                ++grid.rows;
            }
            appendRow(grid, line, starts[i], i + 1 < starts.size() ? starts[i + 1] : line.size.width);
            ++rows;
        }
    }
    // With no pages, a blank face-sized picture is drawn instead of an empty one.
    if (grid.rows == 0) {
        grid.rows = matrixRows;
        grid.columns = matrixColumns;
        grid.leds.resize(static_cast<std::size_t>(matrixRows * matrixColumns));
    }
    return drawLedGrid(grid, wholeScale);
}

bool writeWholeText(const std::string& path, const SignMemory& memory, std::time_t hostNow,
    const std::function<void(const std::string&)>& log, std::string& error)
{
    bool cut = false;
    const Image picture = drawWholeText(memory, hostNow, cut);
    if (cut) {
        log("whole text cut after " + std::to_string(maxWholeRows) + " rows of " + std::to_string(wholeRowColumns)
            + " columns");
    }
    return writePng(path, picture, error);
}

} // namespace signemu
