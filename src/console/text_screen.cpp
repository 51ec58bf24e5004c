#include "console/text_screen.h"

#include <algorithm>
#include <utility>

namespace console {

namespace {
constexpr std::uint8_t bellByte = 0x07;
constexpr std::uint8_t tabByte = 0x09;
constexpr std::uint8_t lineFeed = 0x0A;
constexpr std::uint8_t homeByte = 0x0B;
constexpr std::uint8_t formFeed = 0x0C;
constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t cursorRightByte = 0x1C;
constexpr std::uint8_t cursorLeftByte = 0x1D;
constexpr std::uint8_t cursorUpByte = 0x1E;
constexpr std::uint8_t cursorDownByte = 0x1F;
constexpr std::uint8_t blank = 0x20;
constexpr int tabWidth = 8;
} // namespace

TextScreen::TextScreen(BellHook bell) : bell_(std::move(bell))
{
    clearScreen();
    changeCount_ = 0;
}

void TextScreen::printLine(const ByteString& line)
{
    printBytes(line.data(), line.size());
    // A pending break and the closing one are the same break: a line of
    // exactly 80 characters must not leave an empty row behind it.
    newLine();
}

void TextScreen::print(const ByteString& text) { printBytes(text.data(), text.size()); }

void TextScreen::printBytes(const std::uint8_t* bytes, std::size_t count)
{
    ++changeCount_;
    // Text that would not fit on the rest of the row starts on a new one.
    if (column_ != 1 && static_cast<std::size_t>(column_ - 1) + count > screenColumns) {
        newLine();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (lineBreakPending_) {
            newLine();
        }
        printByte(bytes[i]);
    }
}

void TextScreen::printByte(std::uint8_t byte)
{
    switch (byte) {
    case bellByte:
        if (bell_) {
            bell_();
        }
        break;
    case tabByte:
        tab();
        break;
    case lineFeed:
    case carriageReturn:
        newLine();
        break;
    case homeByte:
        row_ = printTopRow;
        column_ = 1;
        break;
    case formFeed:
        clearScreen();
        break;
    case cursorRightByte:
        cursorRight();
        break;
    case cursorLeftByte:
        cursorLeft();
        break;
    case cursorUpByte:
        row_ = std::max(row_ - 1, printTopRow);
        break;
    case cursorDownByte:
        row_ = std::min(row_ + 1, printBottomRow);
        break;
    default:
        putGlyph(byte);
        break;
    }
}

void TextScreen::putGlyph(std::uint8_t code)
{
    cells_[index(row_, column_)] = Cell{code, attribute_};
    if (column_ == screenColumns) {
        // The cursor stays put until the next byte comes; if none comes,
        // the closing line break is the only one.
        lineBreakPending_ = true;
    } else {
        ++column_;
    }
}

void TextScreen::tab()
{
    do {
        putGlyph(blank);
    } while (!lineBreakPending_ && (column_ - 1) % tabWidth != 0);
}

void TextScreen::newLine()
{
    lineBreakPending_ = false;
    column_ = 1;
    if (row_ < printBottomRow) {
        ++row_;
        return;
    }
    // Scroll the print area; row 25 is outside it and stays as it is.
    auto printAreaStart = cells_.begin() + static_cast<std::ptrdiff_t>(index(printTopRow, 1));
    auto secondRow = cells_.begin() + static_cast<std::ptrdiff_t>(index(printTopRow + 1, 1));
    auto bottomRow = cells_.begin() + static_cast<std::ptrdiff_t>(index(printBottomRow, 1));
    std::copy(secondRow, bottomRow + screenColumns, printAreaStart);
    std::fill(bottomRow, bottomRow + screenColumns, Cell{blank, attribute_});
}

void TextScreen::clearScreen()
{
    cells_.fill(Cell{blank, attribute_});
    row_ = printTopRow;
    column_ = 1;
    lineBreakPending_ = false;
}

void TextScreen::cursorRight()
{
    if (column_ < screenColumns) {
        ++column_;
    } else if (row_ < printBottomRow) {
        row_ += 1;
        column_ = 1;
    }
}

void TextScreen::cursorLeft()
{
    if (column_ > 1) {
        --column_;
    } else if (row_ > printTopRow) {
        row_ -= 1;
        column_ = screenColumns;
    }
}

} // namespace console
