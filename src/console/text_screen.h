#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/byte_string.h"

namespace console {

// One character cell: a code page 437 code and a colour attribute
// (foreground in the low nibble, background in the high nibble).
struct Cell {
    std::uint8_t code;
    std::uint8_t attribute;
    friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr int screenColumns = 80;
inline constexpr int screenRows = 25;
// Printing stays within rows 1 to 24; row 25 is never written.
inline constexpr int printTopRow = 1;
inline constexpr int printBottomRow = 24;

inline constexpr std::uint8_t lightGrey = 7;
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t makeAttribute(std::uint8_t foreground, std::uint8_t background)
{
    return static_cast<std::uint8_t>(foreground | (background << 4));
}

// An 80x25 PC text screen that the report is printed on, with the control
// bytes acting as they did on such a screen. It knows nothing of windows or
// sound: the bell byte is handed to a hook, and whoever shows the screen reads
// the cells. Rows and columns count from 1.
class TextScreen {
public:
    // Called for each bell byte (0x07); it makes the tone and the pause.
    using BellHook = std::function<void()>;

    explicit TextScreen(BellHook bell = {});

    // Prints the bytes, then one line break.
    void printLine(const ByteString& line);
    // Prints the bytes and leaves the cursor after them.
    void print(const ByteString& text);

    const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    // A line has just filled column 80; the next byte starts a new row.
    bool lineBreakPending() const { return lineBreakPending_; }
    // Goes up each time the screen may have changed, so a viewer can tell
    // whether it has to draw again.
    std::uint64_t changeCount() const { return changeCount_; }

private:
    static std::size_t index(int row, int column)
    {
        return static_cast<std::size_t>((row - 1) * screenColumns + (column - 1));
    }

    void printBytes(const std::uint8_t* bytes, std::size_t count);
    void printByte(std::uint8_t byte);
    void putGlyph(std::uint8_t code);
    void tab();
    void newLine();
    void clearScreen();
    void cursorRight();
    void cursorLeft();

    std::array<Cell, screenColumns * screenRows> cells_{};
    int row_ = printTopRow;
    int column_ = 1;
    bool lineBreakPending_ = false;
    std::uint8_t attribute_ = makeAttribute(lightGrey, black);
    std::uint64_t changeCount_ = 0;
    BellHook bell_;
};

} // namespace console
