/*
 * Sends a transition code to its family. Rolls take no step count, while wipes and special modes
 * do. Codes outside these lists, '5' among them, return `after` unchanged.
 */
#include "show/transitions.h"

namespace signemu {

LedFrame transitionStep(char code, int step, int steps, const LedFrame& before, const LedFrame& after)
{
    switch (code) {
    case 'e':
    case 'f':
    case 'g':
    case 'h':
    case 'm':
    case 'p':
    case 'q':
        return rollStep(code, step, before, after);
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'r':
    case 's':
    case 'v':
        return wipeStep(code, step, steps, before, after);
    case '1':
    case '2':
    case '3':
    case '4':
    case '6':
    case '7':
        return specialStep(code, step, steps, before, after);
    default:
        return after;
    }
}

} // namespace signemu
