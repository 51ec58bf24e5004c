// The text screen as the report prints on it: wrapping, scrolling and every
// control byte, checked cell by cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_screen.h"

using console::TextScreen;

namespace {

// Wraps text as a ByteString so that cases can mix printable text with control bytes.
ByteString bytes(std::string_view text) { return ByteString(text); }
ByteString repeated(std::size_t count, char byte) { return ByteString(count, static_cast<std::uint8_t>(byte)); }

// The codes of one row, columns 1 to 80.
std::string rowCodes(const TextScreen& screen, int row)
{
    // Collects the code of every cell on the row, so that the result is always exactly 80
    // characters long, blanks included.
    std::string codes;
    for (int column = 1; column <= console::screenColumns; ++column) {
        codes.push_back(static_cast<char>(screen.cell(row, column).code));
    }
    return codes;
}

// Pads to exactly 80 characters and cuts anything longer, so that, for example, padded("next") is
// "next" followed by 76 blanks. Compared against a whole row, it also checks that the rest of the
// row is blank.
std::string padded(std::string text, char fill = ' ')
{
    text.resize(console::screenColumns, fill);
    return text;
}

// What a case expects to find on one row, from column 1.
struct RowText {
    int row;
    std::string text; // compared with the row's first text.size() cells
};

struct PrintCase {
    const char* name;
    // Filling 23 rows of 80 ends in column 80 of row 23, and that row's line break then moves the
    // cursor to row 24, column 1.
    bool startOnFilledScreen;      // rows 1-23 full of '#', cursor on row 24
    std::vector<ByteString> lines; // each printed with its closing line break
    ByteString unfinished;         // then printed without one
    std::vector<RowText> expectedRows;
    int cursorRow;
    int cursorColumn;
};

// Lets gtest show a case by its name rather than by the bytes of its fields.
void PrintTo(const PrintCase& printCase, std::ostream* out) { *out << printCase.name; }

class TextScreenPrinting : public testing::TestWithParam<PrintCase> {};

TEST_P(TextScreenPrinting, LeavesTheExpectedCellsAndCursor)
{
    const PrintCase& printCase = GetParam();
    TextScreen screen;
    if (printCase.startOnFilledScreen) {
        screen.printLine(repeated(23 * console::screenColumns, '#'));
    }
    for (const ByteString& line : printCase.lines) {
        screen.printLine(line);
    }
    // Printed even when empty, which, as the pending-break test shows, moves nothing.
    screen.print(printCase.unfinished);

    for (const RowText& expected : printCase.expectedRows) {
        // Only a prefix of the row is compared, so a case can name just the cells it cares about,
        // for example "Z#" to show that the next cell kept its '#'.
        EXPECT_EQ(rowCodes(screen, expected.row).substr(0, expected.text.size()), expected.text)
            << "row " << expected.row;
    }
    EXPECT_EQ(screen.cursorRow(), printCase.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), printCase.cursorColumn);
    EXPECT_EQ(rowCodes(screen, 25), padded("")) << "row 25 is never printed on";
    for (int row = 1; row <= console::screenRows; ++row) {
        for (int column = 1; column <= console::screenColumns; ++column) {
            // ASSERT stops at the first wrong cell, so a broken attribute reports once instead of
            // 2000 times.
            ASSERT_EQ(screen.cell(row, column).attribute, 0x07) << "light grey on black everywhere";
        }
    }
}

const std::string hashes(80, '#');
const std::string displayColorLine = std::string("Display Color = ") + "\x1c" + "Z40FFFF";
// The length is passed explicitly because the frame begins with NUL bytes, and a plain C string
// would end at the first of them.
const std::string memoryFrame(
    "\x00\x00\x00\x00\x00\x01\x5A\x30\x30\x02\x45\x24\x41\x41\x55\x30\x37\x44\x30\x46\x46\x46\x46\x04", 24);

// Wrapping traced for the 81-character case: 80 'a' fill row 1, the 81st goes to row 2, column 1,
// the line break moves to row 3, "next" lands there, and its break leaves the cursor on row 4. In
// the 90 'b' case the screen scrolls twice, once when the 81st 'b' needs a new row and once for
// the line break, so the hashes that remain are only the old rows 3 to 23.
INSTANTIATE_TEST_SUITE_P(Lines, TextScreenPrinting,
    testing::Values(PrintCase{"ExactlyEightyCharactersLeaveNoEmptyRow", false, {repeated(80, 'a'), bytes("next")}, {},
                        {{1, std::string(80, 'a')}, {2, padded("next")}}, 3, 1},
        PrintCase{"EightyOneCharactersWrapOneOntoTheNextRow", false, {repeated(81, 'a'), bytes("next")}, {},
            {{1, std::string(80, 'a')}, {2, padded("a")}, {3, padded("next")}}, 4, 1},
        PrintCase{"BannerOf160TakesTwoRows", false, {repeated(160, '*'), bytes("next")}, {},
            {{1, std::string(80, '*')}, {2, std::string(80, '*')}, {3, padded("next")}}, 4, 1},
        PrintCase{"BannerOf161TakesThreeRows", false, {repeated(161, '*'), bytes("next")}, {},
            {{2, std::string(80, '*')}, {3, padded("*")}, {4, padded("next")}}, 5, 1},
        PrintCase{
            "EmptyLineIsOneEmptyRow", false, {bytes(""), bytes("x")}, {}, {{1, padded("")}, {2, padded("x")}}, 3, 1},
        PrintCase{"ScrollingAtRow24KeepsRow25Blank", true, {bytes("last")}, {},
            {{1, hashes}, {22, hashes}, {23, padded("last")}, {24, padded("")}}, 24, 1},
        PrintCase{"ScrollingByWrappedBannerMovesEveryRowUp", true, {repeated(90, 'b')}, {},
            {{21, hashes}, {22, std::string(80, 'b')}, {23, padded("bbbbbbbbbb")}, {24, padded("")}}, 24, 1}));

// Most cases start with 0x0B, which goes home without clearing, so untouched cells still show '#'.
// Tab stops lie every 8 columns (9, 17, …), and a tab always writes at least one blank. Starting
// on column 9 it therefore goes on to column 17. From column 76 there is no further stop, so it
// blanks up to column 80. In the bottom-row case, 30 cursor-downs stop at row 24 and extra
// cursor-rights stop at column 80 without scrolling.
INSTANTIATE_TEST_SUITE_P(ControlBytes, TextScreenPrinting,
    testing::Values(
        PrintCase{"TabAtColumnOneBlanksUpToColumnNine", true, {}, bytes("\x0b\tX"), {{1, "        X#"}}, 1, 10},
        PrintCase{"TabMidRowGoesToTheNextStop", true, {},
            bytes("\x0b"
                  "ab\tc"),
            {{1, "ab      c#"}}, 1, 10},
        PrintCase{"TabOnATabStopStillWritesABlank", true, {},
            bytes("\x0b"
                  "12345678\tX"),
            {{1, "12345678        X#"}}, 1, 18},
        PrintCase{"TabAtColumn80BlanksItAndWraps", true, {}, bytes("\x0b") + repeated(79, 'a') + bytes("\tX"),
            {{1, std::string(79, 'a') + " "}, {2, "X#"}}, 2, 2},
        PrintCase{"TabAtColumn76BlanksToTheEndOfTheRow", true, {}, bytes("\x0b") + repeated(75, 'a') + bytes("\tX"),
            {{1, std::string(75, 'a') + "     "}, {2, "X#"}}, 2, 2},
        PrintCase{"LineFeedAndCarriageReturnEachStartARow", false, {bytes("a\r\nb")}, {},
            {{1, padded("a")}, {2, padded("")}, {3, padded("b")}}, 4, 1},
        PrintCase{"LineFeedAfterAFullRowLeavesAnEmptyRow", false, {repeated(80, 'a') + bytes("\nb")}, {},
            {{1, std::string(80, 'a')}, {2, padded("")}, {3, padded("b")}}, 4, 1},
        PrintCase{"HomeGoesToTheTopRowWithoutClearing", true, {}, bytes("\x0bZ"), {{1, "Z##"}, {23, hashes}}, 1, 2},
        PrintCase{"FormFeedClearsEveryRowAndGoesHome", true, {}, bytes("\x0cZ"),
            {{1, padded("Z")}, {2, padded("")}, {23, padded("")}, {24, padded("")}}, 1, 2},
        PrintCase{"CursorRightLeavesTheCellUntouched", true, {}, bytes("\x0b\x1c\x1cZ"), {{1, "##Z#"}}, 1, 4},
        PrintCase{"CursorRightPastColumn80GoesToTheNextRow", true, {},
            bytes("\x0b") + repeated(79, '\x1c') + bytes("\x1cZ"), {{1, hashes}, {2, "Z#"}}, 2, 2},
        PrintCase{"CursorRightStaysAtTheBottomRowsLastColumn", false, {},
            repeated(30, '\x1f') + repeated(79, '\x1c') + bytes("\x1c\x1cZ"),
            {{24, padded("", ' ').substr(0, 79) + "Z"}}, 24, 80},
        PrintCase{"CursorLeftFromColumnOneGoesToTheRowAbove", true, {}, bytes("\x0b\x1f\x1dZ"),
            {{1, std::string(79, '#') + "Z"}, {2, hashes}}, 1, 80},
        PrintCase{"CursorLeftStaysAtTheTopRowsFirstColumn", true, {}, bytes("\x0b\x1d\x1dZ"), {{1, "Z#"}}, 1, 2},
        PrintCase{"CursorUpStaysOnTheTopRow", true, {}, bytes("\x0b\x1e\x1eZ"), {{1, "Z#"}, {2, hashes}}, 1, 2},
        PrintCase{"CursorDownStaysOnTheBottomRowOfThePrintArea", false, {}, repeated(40, '\x1f') + bytes("Z"),
            {{24, padded("Z")}}, 24, 2},
        PrintCase{"CursorUpAndDownKeepTheColumn", true, {},
            bytes("\x0b"
                  "ab\x1f"
                  "c\x1e"
                  "d"),
            {{1, "ab#d#"}, {2, "##c#"}}, 1, 5},
        PrintCase{"BellDrawsNothing", false, {},
            bytes("a\x07"
                  "b"),
            {{1, padded("ab")}}, 1, 3},
        PrintCase{"GlyphControlCodesShowAsGlyphs", false, {},
            ByteString(std::string_view("\x00\x01\x02\x04\x1b\x7f\xff", 7)),
            {{1, std::string("\x00\x01\x02\x04\x1b\x7f\xff", 7) + " "}}, 1, 8}));

// 0x1C skips column 17, after the 16 characters of "Display Color = ". That cell keeps its '#' on
// a filled screen and stays blank on a fresh one, which is why the blank-screen case shows two
// spaces.
INSTANTIATE_TEST_SUITE_P(ReportLines, TextScreenPrinting,
    testing::Values(PrintCase{"DisplayColorLineShowsOneUntouchedCell", true, {},
                        bytes("\x0b") + bytes(displayColorLine), {{1, "Display Color = #Z40FFFF#"}}, 1, 25},
        PrintCase{"DisplayColorLineOnABlankScreen", false, {bytes(displayColorLine)}, {},
            {{1, padded("Display Color =  Z40FFFF")}}, 2, 1},
        PrintCase{"RawMemoryFrameShowsItsControlBytesAsGlyphs", false, {bytes(memoryFrame)}, {},
            {{1, padded(memoryFrame)}}, 2, 1}));

// Text given in one print call that would run past column 80 is expected to start on the next row,
// unless it already starts in column 1.
TEST(TextScreenFitCheck, TextThatWouldRunPastColumn80StartsOnTheNextRow)
{
    const struct {
        std::size_t before;
        std::size_t length;
        int expectedRow;
    } cases[] = {
        {3, 77, 1},  // ends exactly in column 80
        {3, 78, 2},  // one past
        {0, 200, 1}, // from column 1 there is nothing to gain
    };
    for (const auto& fit : cases) {
        TextScreen screen;
        screen.print(repeated(fit.before, '-'));
        screen.print(repeated(fit.length, 'x'));
        const int firstRowOfText = fit.expectedRow;
        // Three dashes leave the cursor in column 4, so 77 characters fill columns 4 to 80 and
        // stay on row 1, while 78 would reach column 81 and move to row 2, column 1.
        const int firstColumn = fit.expectedRow == 1 ? static_cast<int>(fit.before) + 1 : 1;
        EXPECT_EQ(screen.cell(firstRowOfText, firstColumn).code, 'x') << fit.before << " then " << fit.length;
    }
}

TEST(TextScreenPendingBreak, IsSetOnlyByTheLastByteInColumn80)
{
    TextScreen screen;
    screen.print(repeated(80, 'a'));
    EXPECT_TRUE(screen.lineBreakPending());
    EXPECT_EQ(screen.cursorRow(), 1);
    screen.print(bytes(""));
    EXPECT_TRUE(screen.lineBreakPending()) << "nothing printed, nothing moved";
    // The line break uses up the pending break, which is why the cursor moves down one row to row
    // 2 and not two.
    screen.printLine(bytes(""));
    EXPECT_FALSE(screen.lineBreakPending());
    EXPECT_EQ(screen.cursorRow(), 2);
}

TEST(TextScreenBell, CallsTheHookOncePerBellByteInOrder)
{
    std::string seen;
    TextScreen* screenForHook = nullptr;
    // The hook is built before the screen exists, so it reads the screen through a pointer that is
    // set right after construction.
    TextScreen screen([&] { seen += std::to_string(screenForHook->cursorColumn()); });
    screenForHook = &screen;
    screen.printLine(bytes("a\x07"
                           "bc\x07\x07"));
    // After "a" the cursor stands in column 2, and after "bc" in column 4. Both following bells
    // ring there, and the bell itself does not move the cursor.
    EXPECT_EQ(seen, "244") << "each bell rings where the cursor stands";
}

TEST(TextScreenChanges, EveryPrintCountsAsAChange)
{
    TextScreen screen;
    const auto start = screen.changeCount();
    screen.printLine(bytes("a"));
    screen.print(bytes("\x1c"));
    // A printLine counts once, and a print that only moves the cursor counts as well.
    EXPECT_EQ(screen.changeCount(), start + 2);
}

} // namespace
