/*
 * Works out what the LED face shows for a page at a given moment. renderPage expands the page into
 * a ShownLine, asks pageDurationMs how long one cycle of the mode lasts, wraps the elapsed time
 * into that cycle and hands it to animatePage together with the frame the previous cycle left
 * behind. animatePage dispatches on the mode string to scrolling, graphic labels, explosion,
 * sliding, twinkle or a stepwise transition built by transitionStep from shifted, choose and
 * overlay. It returns the frame plus the milliseconds until it next changes. Random-looking
 * effects hash LED coordinates with mix, so the same inputs always give the same frame.
 */
#include "led_matrix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "font5x7.h"

namespace signemu {
namespace {

// Half the face width: the step count of the centre-based transitions and the horizontal pivot of
// the explosion.
constexpr int centreColumn = matrixColumns / 2;
constexpr long twinkleStepMs = 100;
constexpr long slideStepMs = 5;
constexpr long explodeStepMs = 50;
constexpr int explodeSteps = 20;
// A compressed cell draws only these three glyph columns, so it is three LEDs wide instead of
// glyphWidth.
constexpr std::array<int, 3> compressedColumns{0, 2, 4};

// Steps and step length of a mode's transition at the default speed.
struct Transition {
    int steps = 0;
    long stepMs = 0;
};

// Vertical moves take one step per row, horizontal ones one per column, centre ones half the
// width; any mode not listed gets zero steps, which animatePage treats as showing the held line
// straight away.
Transition transitionOf(const std::string& mode)
{
    if (mode.size() == 1) {
        switch (mode[0]) {
        case 'e':
        case 'f':
        case 'i':
        case 'j':
        case 'm':
            return {matrixRows, 70};
        case 'g':
        case 'h':
        case 'k':
        case 'l':
            return {matrixColumns, 12};
        case 'p':
        case 'q':
        case 'r':
        case 's':
            return {centreColumn, 20};
        case 'v':
            return {36, 30};
        default:
            return {};
        }
    }
    if (mode.size() == 2 && mode[0] == 'n') {
        switch (mode[1]) {
        case '1':
        case '2':
        case '7':
            return {20, 60};
        case '3':
            return {matrixColumns, 12};
        case '4':
            return {8, 60};
        case '6':
            return {90, 12};
        default:
            return {};
        }
    }
    return {};
}

// Two-character n modes that stand for a built-in picture; animatePage shows a bracketed label for
// these.
bool isGraphic(const std::string& mode)
{
    if (mode.size() != 2 || mode[0] != 'n')
        return false;
    const char c = mode[1];
    return c == '8' || c == '9' || c == 'A' || c == 'B' || c == ':' || c == ';' || (c >= 'S' && c <= 'Z');
}

// Special modes this emulator draws; others are shown as interlock, as the sign does.
bool knownSpecial(char c) { return (c >= '0' && c <= '7') || c == 'C'; }

// Speed codes stretch or shorten every step.
long scaled(long ms, const Page& page)
{
    // Indexed by page.speed; any speed above 5 falls back to index 0, i.e. 100%. Speed 1 turns a
    // 70 ms step into 140 ms. The max with 1 keeps every step at least 1 ms, so callers can divide
    // by it.
    static constexpr std::array<long, 6> percent{100, 200, 160, 130, 100, 75};
    return std::max(1L, ms * percent[page.speed <= 5 ? page.speed : 0] / 100);
}

// Deterministic scramble of up to three numbers: equal inputs always give equal output, so a
// pattern keyed on (x, y) and a salt is the same on every frame and every call.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0)
{
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Pixel 0 is transparent; any other value is read as the colour code '0' + pixel, and a code
// colourFromCode rejects comes out black.
Rgb pixelColour(std::uint8_t pixel)
{
    if (pixel == 0)
        return {};
    const auto colour = colourFromCode(static_cast<char>('0' + pixel));
    return colour ? colour->rgb : Rgb{};
}

// Walks the cells left to right, each starting where the previous one's width ended, so cells that
// fall off the face still move the later ones along. Pictures are centred vertically when shorter
// than the face; glyphs hang from top. The colour uses the cell index, so an effect can vary along
// the line; cycleColours forces rainbow1 on every glyph.
void drawLine(LedFrame& frame, const ShownLine& line, int left, int top, long globalMs, bool cycleColours = false)
{
    // Even half-periods are the on half, so a flashing cell is visible first and blanked second.
    const bool flashOn = (globalMs / flashHalfPeriodMs) % 2 == 0;
    int x0 = left;
    for (std::size_t i = 0; i < line.cells.size(); ++i) {
        const ShownCell& cell = line.cells[i];
        const int cellLeft = x0;
        x0 += cell.width;
        if (cellLeft >= matrixColumns || cellLeft + cell.width <= 0 || (cell.flash && !flashOn))
            continue;
        if (cell.picture != nullptr) {
            const MemoryFile& picture = *cell.picture;
            const int rows = static_cast<int>(picture.rows);
            // A picture shorter than the face gets half the spare rows above it, rounded down; a
            // taller one starts at top and its lower rows are clipped.
            const int pictureTop = top + (rows < matrixRows ? (matrixRows - rows) / 2 : 0);
            for (int r = 0; r < rows; ++r) {
                const int y = pictureTop + r;
                if (y < 0 || y >= matrixRows)
                    continue;
                for (int c = 0; c < static_cast<int>(picture.columns); ++c) {
                    const int x = cellLeft + c;
                    const std::uint8_t pixel
                        = picture.pixels[static_cast<std::size_t>(r) * picture.columns + static_cast<std::size_t>(c)];
                    if (x >= 0 && x < matrixColumns && pixel != 0)
                        frame.set(x, y, pixelColour(pixel));
                }
            }
            continue;
        }
        const Glyph& glyph = glyphFor(cell.ch);
        const Colour colour = cycleColours ? Colour{ColourEffect::rainbow1, {}} : cell.colour;
        const Rgb rgb = colourAt(colour, static_cast<int>(i), globalMs);
        const int columns = cell.compressed ? static_cast<int>(compressedColumns.size()) : glyphWidth;
        for (int column = 0; column < columns; ++column) {
            const int x = cellLeft + column;
            if (x < 0 || x >= matrixColumns)
                continue;
            const int glyphColumn = cell.compressed ? compressedColumns[static_cast<std::size_t>(column)] : column;
            for (int row = 0; row < glyphHeight; ++row) {
                const int y = top + row;
                if (y >= 0 && y < matrixRows && glyphLit(glyph, glyphColumn, row))
                    frame.set(x, y, rgb);
            }
        }
    }
}

int heldLeft(const ShownLine& line) { return line.width <= matrixColumns ? (matrixColumns - line.width) / 2 : 0; }

// Moves the whole frame by dx, dy; LEDs that uncover stay black and content pushed past the edges
// is lost.
LedFrame shifted(const LedFrame& source, int dx, int dy)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x) {
            const int sx = x - dx;
            const int sy = y - dy;
            if (sx >= 0 && sx < matrixColumns && sy >= 0 && sy < matrixRows)
                out.set(x, y, source.at(sx, sy));
        }
    }
    return out;
}

// Builds a frame LED by LED, taking after where the predicate is true and before elsewhere.
template <typename Pick> LedFrame choose(const LedFrame& before, const LedFrame& after, Pick pickAfter)
{
    LedFrame out;
    for (int y = 0; y < matrixRows; ++y) {
        for (int x = 0; x < matrixColumns; ++x)
            out.set(x, y, pickAfter(x, y) ? after.at(x, y) : before.at(x, y));
    }
    return out;
}

// Black in over counts as transparent, so over can light LEDs but never darken one that under has
// lit.
LedFrame overlay(const LedFrame& under, const LedFrame& over)
{
    LedFrame out = under;
    for (std::size_t i = 0; i < out.leds.size(); ++i) {
        if (over.leds[i] != Rgb{})
            out.leds[i] = over.leds[i];
    }
    return out;
}

// Sweep angle of an LED from twelve o'clock, clockwise, 0..1, rows stretched so the face is roughly round.
double clockAngle(int x, int y)
{
    const double dx = x - (matrixColumns - 1) / 2.0;
    const double dy = (y - (matrixRows - 1) / 2.0) * 11.0;
    // atan2(dx, -dy) is 0 straight up and grows clockwise because y grows downward: an LED right
    // of centre on the middle row gives 0.25, one below gives 0.5, and one to the left gives
    // -0.25, wrapped to 0.75.
    double angle = std::atan2(dx, -dy) / (2 * M_PI);
    return angle < 0 ? angle + 1 : angle;
}

// One step of a transition: `after` coming in over `before`.
LedFrame transitionStep(char code, int step, int steps, const LedFrame& before, const LedFrame& after)
{
    const int s = step;
    switch (code) {
    case 'e':
    case 'm':
        // At step s the old frame has risen s rows and the new one sits matrixRows - s rows below
        // its place, so both move up together.
        return overlay(shifted(before, 0, -s), shifted(after, 0, matrixRows - s));
    case 'f':
        return overlay(shifted(before, 0, s), shifted(after, 0, s - matrixRows));
    case 'g':
        return overlay(shifted(before, -s, 0), shifted(after, matrixColumns - s, 0));
    case 'h':
        return overlay(shifted(before, s, 0), shifted(after, s - matrixColumns, 0));
    case 'i':
        // Wipes: the new frame is uncovered row by row from the bottom ('i') or top ('j'), or
        // column by column from the right ('k') or left ('l'), without moving either frame.
        return choose(before, after, [&](int, int y) { return y >= matrixRows - s; });
    case 'j':
        return choose(before, after, [&](int, int y) { return y < s; });
    case 'k':
        return choose(before, after, [&](int x, int) { return x >= matrixColumns - s; });
    case 'l':
        return choose(before, after, [&](int x, int) { return x < s; });
    // Each old half slides toward the centre and vanishes there, while the new halves enter from
    // both edges, the columns nearest the centre first. At s equal to centreColumn both halves
    // read after at x, the full new frame.
    case 'p': {
        LedFrame out;
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x) {
                Rgb v{};
                if (x < centreColumn) {
                    v = x < s ? after.at(x + centreColumn - s, y) : before.at(x - s, y);
                } else {
                    v = x >= matrixColumns - s ? after.at(x - centreColumn + s, y) : before.at(x + s, y);
                }
                out.set(x, y, v);
            }
        }
        return out;
    }
    // The reverse of 'p': the new frame is uncovered from the centre outward while the old halves
    // are pushed off the outer edges.
    case 'q': {
        LedFrame out;
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x) {
                Rgb v{};
                if (x >= centreColumn - s && x < centreColumn + s) {
                    v = after.at(x, y);
                } else if (x < centreColumn) {
                    v = before.at(x + s, y);
                } else {
                    v = before.at(x - s, y);
                }
                out.set(x, y, v);
            }
        }
        return out;
    }
    case 'r':
        return choose(before, after, [&](int x, int) { return x < s || x >= matrixColumns - s; });
    case 's':
        return choose(before, after, [&](int x, int) { return x >= centreColumn - s && x < centreColumn + s; });
    case 'v':
        // An LED switches once its sweep fraction times steps drops below s: with 36 steps an LED
        // at 0.25 gives 9, so it switches at step 10.
        return choose(before, after, [&](int x, int y) { return clockAngle(x, y) * steps < s; });
    case '1': // sparkle: the new message dot by dot over the old
        // Each LED gets a fixed threshold 0..19; at the last step s*20/steps is 20, which is above
        // every threshold, so all LEDs have switched.
        return choose(before, after, [&](int x, int y) {
            return static_cast<int>(mix(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) % 20u)
                < s * 20 / steps;
        });
    case '7': { // starburst: bursts at scattered points grow until they meet
        return choose(before, after, [&](int x, int y) {
            // Columns are grouped in bands of ten; each band gets a hashed centre column within it
            // and a hashed start step below steps/2. Its diamond around row 3 grows two LEDs per
            // step once the start has passed.
            const int cluster = x / 10;
            const auto h = mix(static_cast<std::uint32_t>(cluster), 7u);
            const int centreX = cluster * 10 + static_cast<int>(h % 10u);
            const int start = static_cast<int>((h >> 8) % static_cast<std::uint32_t>(steps / 2));
            const int radius = (s - start) * 2;
            return std::abs(x - centreX) + std::abs(y - 3) <= radius;
        });
    }
    case '3': { // interlock: even rows from the left, odd rows from the right
        LedFrame out;
        for (int y = 0; y < matrixRows; ++y) {
            // Even rows slide in from the left and odd rows from the right. The old frame is
            // dropped at once, so uncovered LEDs stay black until the new row arrives; at s equal
            // to matrixColumns dx is 0.
            const int dx = y % 2 == 0 ? s - matrixColumns : matrixColumns - s;
            for (int x = 0; x < matrixColumns; ++x) {
                const int sx = x - dx;
                if (sx >= 0 && sx < matrixColumns)
                    out.set(x, y, after.at(sx, y));
            }
        }
        return out;
    }
    case '4': { // switch: the old rows fold to the middle, then the new unfold
        const int half = steps / 2;
        const int middle = matrixRows / 2;
        // The first half of the steps blacks out old rows from the outside inward until only the
        // middle row is left. The second half shows new rows within a band around the middle that
        // widens until, at the last step, it reaches middle.
        if (s < half) {
            return choose(
                before, LedFrame{}, [&](int, int y) { return std::abs(y - middle) > middle - s * middle / half; });
        }
        return choose(
            LedFrame{}, after, [&](int, int y) { return std::abs(y - middle) <= (s - half) * middle / half; });
    }
    case '6': // spray: from the right with a ragged front
        // Each LED gets a hashed offset 0..9, so the switching front moves one column left per
        // step but is ragged by up to nine columns.
        return choose(before, after, [&](int x, int y) {
            return x + static_cast<int>(mix(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 6u) % 10u)
                >= matrixColumns - s + 10;
        });
    case '2': { // snow: each dot falls into its place
        LedFrame out;
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x) {
                const Rgb v = after.at(x, y);
                if (v == Rgb{})
                    continue;
                // A lit LED with delay d is drawn d + matrixRows + 1 - s rows above its place, so
                // it drops one row per step and stays hidden while that row is above the face.
                // Only the new frame is drawn here, so the old one vanishes at the first step.
                const int delay
                    = static_cast<int>(mix(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 2u) % 12u);
                const int row = y - std::max(0, delay + matrixRows + 1 - s);
                if (row >= 0)
                    out.set(x, row, v);
            }
        }
        return out;
    }
    default:
        // Codes without an animation of their own show the new frame unchanged.
        return after;
    }
}

// Special modes use their second character, and a special this file does not draw falls back to
// '3' interlock; all other modes use their first character, and an empty mode gives 'b'.
char transitionCode(const std::string& mode)
{
    if (mode.size() == 2 && mode[0] == 'n')
        return knownSpecial(mode[1]) ? mode[1] : '3';
    return mode.empty() ? 'b' : mode[0];
}

// Milliseconds to the next change of a held picture, -1 if it stays.
long heldNextChange(const ShownLine& line, long globalMs, bool flashing)
{
    long next = -1;
    const auto consider = [&](long period) {
        const long wait = period - globalMs % period;
        next = next < 0 ? wait : std::min(next, wait);
    };
    if (line.hasFlash || flashing)
        consider(flashHalfPeriodMs);
    if (line.hasEffect)
        consider(colourStepMs);
    return next;
}

// Combines two waits where -1 means never: the other value wins, otherwise the shorter one.
long minWait(long a, long b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// Upper-cases ASCII letters of the mode's name and wraps it in brackets.
std::string graphicLabel(const std::string& mode)
{
    std::string name = modeName(mode);
    for (auto& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return "[" + name + "]";
}

// The label is expanded like a page of rainbow text, with no memory and a default clock and time.
ShownLine placeholderLine(const std::string& mode)
{
    Page page;
    for (const char c : graphicLabel(mode))
        page.chars.push_back(TextChar{c, Colour{ColourEffect::rainbow1, {}}});
    return expandPage(page, nullptr, SignClock{}, CalendarTime{});
}

// Where each character of a slide lands, and when it starts moving.
struct SlideTimes {
    std::vector<int> finalLeft;
    std::vector<long> start;
    long total = 0;
};

// Characters enter one at a time: each travels from the right edge to its final left at one column
// per step, and the next starts only when it has landed. A character landing 30 columns short of
// the right edge delays the next by 30 * stepMs.
SlideTimes slideTimes(const ShownLine& line, long stepMs)
{
    SlideTimes times;
    int x = heldLeft(line);
    long at = 0;
    for (const auto& cell : line.cells) {
        times.finalLeft.push_back(x);
        times.start.push_back(at);
        at += std::max(0, matrixColumns - x) * stepMs;
        x += cell.width;
    }
    times.total = at;
    return times;
}

} // namespace

LedFrame heldFrame(const ShownLine& line, long globalMs)
{
    LedFrame frame;
    drawLine(frame, line, heldLeft(line), 0, globalMs);
    return frame;
}

// Length of one cycle of the mode. Scrolling modes move the line's width plus the face width, one
// column per step, before it has passed; graphic modes add the hold only when the line has cells.
// Rotate and transition modes are clamped to at least 1 ms.
long pageDurationMs(const Page& page, const std::string& mode, const ShownLine& line)
{
    const long hold = page.noHold ? 0 : scaled(holdMs, page);
    if (mode == "a" || mode == "t")
        return std::max(1L, (line.width + matrixColumns) * scaled(rotateStepMs, page));
    if (mode == "u")
        return hold + explodeSteps * scaled(explodeStepMs, page);
    if (mode == "n5")
        return slideTimes(line, scaled(slideStepMs, page)).total + hold;
    if (isGraphic(mode))
        return graphicMs + (line.cells.empty() ? 0 : hold);
    // Unknown specials are timed as n3, the same interlock that animatePage draws for them.
    const Transition t = transitionOf(mode.size() == 2 && mode[0] == 'n' && !knownSpecial(mode[1]) ? "n3" : mode);
    return std::max(1L, t.steps * scaled(t.stepMs, page) + hold);
}

TimedFrame animatePage(const Page& page, const std::string& mode, const ShownLine& line, const LedFrame& before,
    long localMs, long globalMs)
{
    TimedFrame out;
    if (localMs < 0)
        localMs = 0;
    if (mode == "a" || mode == "t") {
        // Enters at the right edge, leaves at the left.
        const long step = scaled(rotateStepMs, page);
        const long offset = localMs / step;
        drawLine(out.frame, line, matrixColumns - static_cast<int>(offset), 0, globalMs);
        // Waits only until the next column step, since the scroll shifts one column per step.
        out.nextChangeMs = step - localMs % step;
        return out;
    }
    if (isGraphic(mode)) {
        if (localMs < graphicMs) {
            // A labelled stand-in for the sign's built-in picture.
            const ShownLine label = placeholderLine(mode);
            drawLine(out.frame, label, heldLeft(label), 0, globalMs);
            // While the label shows, it is redrawn at each colour step for its rainbow, or earlier
            // when the label phase ends.
            out.nextChangeMs = std::min(colourStepMs - globalMs % colourStepMs, graphicMs - localMs);
            return out;
        }
        out.frame = heldFrame(line, globalMs);
        out.nextChangeMs = heldNextChange(line, globalMs, false);
        return out;
    }
    if (mode == "u") {
        const long hold = page.noHold ? 0 : scaled(holdMs, page);
        if (localMs < hold) {
            out.frame = heldFrame(line, globalMs);
            out.nextChangeMs = minWait(heldNextChange(line, globalMs, false), hold - localMs);
            return out;
        }
        const long step = scaled(explodeStepMs, page);
        const int s = static_cast<int>((localMs - hold) / step);
        const LedFrame whole = heldFrame(line, globalMs);
        // The spread grows by a quarter each step, so at step 4 a dot 8 columns right of centre
        // lands 16 right; a dot stays lit only while its hashed value 0..19 is above s.
        const double spread = 1.0 + s / 4.0;
        for (int y = 0; y < matrixRows; ++y) {
            for (int x = 0; x < matrixColumns; ++x) {
                const Rgb v = whole.at(x, y);
                // Dots fly outward and burn out one by one; by the last step all are gone.
                if (v == Rgb{}
                    || static_cast<int>(mix(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 5u)
                           % static_cast<std::uint32_t>(explodeSteps))
                        <= s)
                    continue;
                const int nx = static_cast<int>(std::lround(centreColumn + (x - centreColumn) * spread));
                // Row 3 is the vertical centre the dots fly away from.
                const int ny = static_cast<int>(std::lround(3 + (y - 3) * spread));
                if (nx >= 0 && nx < matrixColumns && ny >= 0 && ny < matrixRows)
                    out.frame.set(nx, ny, v);
            }
        }
        out.nextChangeMs = step - (localMs - hold) % step;
        return out;
    }
    if (mode == "n5") {
        const long step = scaled(slideStepMs, page);
        const SlideTimes times = slideTimes(line, step);
        if (localMs < times.total) {
            for (std::size_t i = 0; i < line.cells.size(); ++i) {
                // Cells are in start order, so the first one not yet started ends the loop.
                if (localMs < times.start[i])
                    break;
                const int travelled = static_cast<int>((localMs - times.start[i]) / step);
                // Moves left one column per step from the right edge and stops at the final place.
                const int left = std::max(times.finalLeft[i], matrixColumns - travelled);
                ShownLine one;
                one.cells.push_back(line.cells[i]);
                one.width = line.cells[i].width;
                drawLine(out.frame, one, left, 0, globalMs);
            }
            out.nextChangeMs = step - localMs % step;
            return out;
        }
        out.frame = heldFrame(line, globalMs);
        out.nextChangeMs = heldNextChange(line, globalMs, false);
        return out;
    }
    if (mode == "n0" || mode == "nC") {
        // Twinkle: the held message with dots winking out; cycle colours: the held message in moving colours.
        drawLine(out.frame, line, heldLeft(line), 0, globalMs, mode == "nC");
        if (mode == "n0") {
            // The step number is part of the hash, so each 100 ms a fresh set of about one LED in
            // five goes dark.
            const auto step = static_cast<std::uint32_t>(globalMs / twinkleStepMs);
            for (int y = 0; y < matrixRows; ++y) {
                for (int x = 0; x < matrixColumns; ++x) {
                    if (mix(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), step) % 5u == 0)
                        out.frame.set(x, y, Rgb{});
                }
            }
            out.nextChangeMs = twinkleStepMs - globalMs % twinkleStepMs;
        } else {
            out.nextChangeMs = colourStepMs - globalMs % colourStepMs;
        }
        return out;
    }
    const std::string effective = mode.size() == 2 && mode[0] == 'n' && !knownSpecial(mode[1]) ? "n3" : mode;
    const Transition t = transitionOf(effective);
    const long step = scaled(t.stepMs, page);
    const LedFrame held = heldFrame(line, globalMs);
    if (t.steps > 0 && localMs < t.steps * step) {
        // Steps count from 1 so the first frame already shows movement and the last one equals
        // t.steps, the fully arrived frame.
        const int s = static_cast<int>(localMs / step) + 1;
        out.frame = transitionStep(transitionCode(effective), s, t.steps, before, held);
        out.nextChangeMs = step - localMs % step;
        return out;
    }
    const bool flashing = mode == "c";
    // Mode "c" blanks the whole face in the odd half-periods of the flash.
    if (flashing && (globalMs / flashHalfPeriodMs) % 2 == 1) {
        out.frame = LedFrame{};
    } else {
        out.frame = held;
    }
    out.nextChangeMs = heldNextChange(line, globalMs, flashing);
    return out;
}

// What the face shows at the end of a cycle, used as the before frame of the next one: scrolling
// and explosion end on a dark face.
LedFrame leftBehind(const std::string& mode, const ShownLine& line, long globalMs)
{
    if (mode == "a" || mode == "t" || mode == "u")
        return LedFrame{}; // the text has moved off the face
    return heldFrame(line, globalMs);
}

// A fixed rotation of twelve transitions that wraps around after the last.
std::string automodeChoice(std::size_t turn)
{
    static const std::array<const char*, 12> modes{"e", "g", "i", "k", "p", "r", "f", "h", "j", "l", "q", "s"};
    return modes[turn % modes.size()];
}

LedFrame renderPage(const Page& page, long elapsedMs, Animation animation)
{
    if (elapsedMs < 0)
        elapsedMs = 0;
    const std::string mode = page.mode;
    const bool compressed = mode == "t";
    // Compressed glyphs are used only for mode "t"; a default clock read at time 0 fills any clock
    // fields.
    const ShownLine line = expandPage(page, nullptr, SignClock{}, clockAt(SignClock{}, 0), compressed);
    // Skips animation entirely and shows the centred line with colour effects at time 0.
    if (animation == Animation::firstFrameHeld)
        return heldFrame(line, 0);
    if (mode != "o" && mode != "d") {
        const long duration = pageDurationMs(page, mode, line);
        // The cycle repeats, and its before frame is what the mode itself leaves behind, so the
        // loop flows into its own restart.
        const long local = elapsedMs % duration;
        return animatePage(page, mode, line, leftBehind(mode, line, elapsedMs), local, elapsedMs).frame;
    }
    // Automode: its choices in turn, repeating after a full round of them.
    constexpr std::size_t choices = 12;
    long total = 0;
    for (std::size_t turn = 0; turn < choices; ++turn)
        total += pageDurationMs(page, automodeChoice(turn), line);
    // Subtracts each choice's duration until the time falls inside one: with durations 300 and
    // 400, at = 500 gives the second choice at 200 ms.
    long at = elapsedMs % total;
    std::size_t turn = 0;
    while (at >= pageDurationMs(page, automodeChoice(turn), line))
        at -= pageDurationMs(page, automodeChoice(turn++), line);
    // Only the first choice of the very first round starts from a dark face; every later one
    // starts from the held line.
    const LedFrame before = turn == 0 && elapsedMs < total ? LedFrame{} : heldFrame(line, elapsedMs);
    return animatePage(page, automodeChoice(turn), line, before, at, elapsedMs).frame;
}

} // namespace signemu
