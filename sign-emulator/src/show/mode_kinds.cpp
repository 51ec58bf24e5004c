/*
 * Classifies mode strings. A single character is a plain mode, and two characters beginning with
 * 'n' are a special mode. transitionOf gives a mode's step count and default step length, scaled
 * stretches any duration by the page's speed, and holdTimeMs gives the pause. drawnMode and
 * transitionCode both treat special modes outside knownSpecial as interlock ('n3', '3'), so the
 * drawn mode and its transition code agree.
 */
#include "show/mode_kinds.h"

#include <algorithm>
#include <array>

#include "show/led_frame.h"

namespace signemu {
namespace {

constexpr int centreColumn = matrixColumns / 2;

// Special modes this emulator draws.
bool knownSpecial(char c) { return (c >= '0' && c <= '7') || c == 'C'; }

Transition plainTransition(char code)
{
    switch (code) {
    case 'e':
    case 'f':
    case 'i':
    case 'j':
    case 'm':
        // These step once per face row; g, h, k and l step once per column.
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
        // These meet in the middle or open from it, so they take half the face's columns.
        return {centreColumn, 20};
    case 'v':
        return {36, 30};
    default:
        // Zero steps: the page appears at once.
        return {};
    }
}

Transition specialTransition(char code)
{
    switch (code) {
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

} // namespace

Transition transitionOf(const std::string& mode)
{
    if (mode.size() == 1)
        return plainTransition(mode[0]);
    if (mode.size() == 2 && mode[0] == 'n')
        return specialTransition(mode[1]);
    return {};
}

bool isGraphic(const std::string& mode)
{
    if (mode.size() != 2 || mode[0] != 'n')
        return false;
    const char c = mode[1];
    return c == '8' || c == '9' || c == 'A' || c == 'B' || c == ':' || c == ';' || (c >= 'S' && c <= 'Z');
}

std::string drawnMode(const std::string& mode)
{
    // "nZ" becomes "n3", while "n5" stays as it is.
    return mode.size() == 2 && mode[0] == 'n' && !knownSpecial(mode[1]) ? "n3" : mode;
}

char transitionCode(const std::string& mode)
{
    if (mode.size() == 2 && mode[0] == 'n')
        return knownSpecial(mode[1]) ? mode[1] : '3';
    // An empty mode uses the 'b' transition.
    return mode.empty() ? 'b' : mode[0];
}

long long scaled(long long ms, const Page& page)
{
    static constexpr std::array<long long, 6> percent{100, 200, 160, 130, 100, 75};
    // Speeds 0 to 5 index the table, and speeds above 5 use index 0 (100%). Speed 2 turns 50 ms
    // into 50 * 160 / 100 = 80 ms. The result is never below 1 ms, even for an input of 0.
    return std::max(1LL, ms * percent[page.speed <= 5 ? page.speed : 0] / 100);
}

long long holdTimeMs(const Page& page) { return page.noHold ? 0 : scaled(holdMs, page); }

} // namespace signemu
