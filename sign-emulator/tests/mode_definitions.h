#pragma once

// Every display mode as the protocol reference (modes a-v, the n specials)
// and docs/emulated-sign.md define it, written out here by hand so that the
// drawing tests do not take the emulator's own classification: what kind of
// turn a page takes in it, and the steps and pace of its transition at the
// default speed. Where no source gives a sign's pace (the wipes, the clock,
// the n specials, explode, slide), the figures are the emulator's chosen
// ones, stated once here.

#include <stdexcept>
#include <string>
#include <vector>

namespace signemu::testing {

// The sign's timings at the default speed (docs/emulated-sign.md, Modes).
inline constexpr long pauseMs = 4000;          // a page stands this long after its transition
inline constexpr long rotateColumnMs = 25;     // rotate moves one column per step
inline constexpr long flashHalfMs = 500;       // flash: on half a second, off half a second
inline constexpr long graphicPictureMs = 3000; // a graphic mode's picture before its text
inline constexpr long colourMoveMs = 250;      // rainbow and cycling colours move on
inline constexpr long twinkleMs = 100;         // twinkle's dots wink anew
inline constexpr int explodeSteps = 20;        // explode: the pause, then the dots fly apart
inline constexpr long explodeStepMs = 50;
inline constexpr long slideColumnMs = 5; // slide: each character a column per step

enum class TurnKind {
    rotate,        // a, t: the line enters at the right and leaves at the left: its turn is that one pass
    stands,        // b: stands for its pause
    flashes,       // c: stands, blinking
    transition,    // a roll, wipe or special transition over the picture before, then the pause
    explodes,      // u: stands for its pause, then flies apart
    slides,        // n5: each character slides in from the right edge in turn, then the pause
    twinkles,      // n0: stands, its dots winking out
    cyclesColours, // nC: stands, its colours moving
    graphic,       // n8, n9, nA, nB, nS-nZ: a labelled picture, then the page stands for its pause
    automode,      // o, d: the emulator takes transitions in turn
};

struct ModeDefinition {
    std::string mode;
    TurnKind kind;
    int steps = 0; // of its transition
    long stepMs = 0;
};

inline const std::vector<ModeDefinition>& modeDefinitions()
{
    using enum TurnKind;
    static const std::vector<ModeDefinition> table{
        {"a", rotate}, {"b", stands}, {"c", flashes}, {"e", transition, 7, 70}, // roll up: a row per step
        {"f", transition, 7, 70},                                               // roll down
        {"g", transition, 80, 12},                                              // roll left: a column per step
        {"h", transition, 80, 12},                                              // roll right
        {"i", transition, 7, 70},                                               // wipe up, at roll up's pace
        {"j", transition, 7, 70},                                               // wipe down
        {"k", transition, 80, 12},                                              // wipe left, at roll left's pace
        {"l", transition, 80, 12},                                              // wipe right
        {"m", transition, 7, 70},                                               // scroll: on one line, roll up
        {"p", transition, 40, 20},                         // roll in: a column per step from each edge to the centre
        {"q", transition, 40, 20},                         // roll out
        {"r", transition, 40, 20},                         // wipe in
        {"s", transition, 40, 20},                         // wipe out
        {"t", rotate},                                     // compressed rotate
        {"u", explodes}, {"v", transition, 36, 30},        // clock: ten degrees a step
        {"n0", twinkles}, {"n1", transition, 20, 60},      // sparkle
        {"n2", transition, 20, 60},                        // snow
        {"n3", transition, 80, 12},                        // interlock: a column per step
        {"n4", transition, 8, 60},                         // switch: folding, then unfolding
        {"n5", slides}, {"n6", transition, 90, 12},        // spray: a column per step and a ragged front of ten
        {"n7", transition, 20, 60},                        // starburst
        {"n8", graphic},                                   // welcome
        {"n9", graphic},                                   // slot machine
        {"nA", graphic},                                   // news flash
        {"nB", graphic},                                   // trumpet
        {"nC", cyclesColours}, {"nQ", transition, 80, 12}, // a special mode the sign lacks: interlock
        {"nS", graphic},                                   // thank you
        {"nT", graphic},                                   // flag
        {"nU", graphic},                                   // no smoking
        {"nV", graphic},                                   // don't drink and drive
        {"nW", graphic},                                   // running animal
        {"nX", graphic},                                   // fireworks
        {"nY", graphic},                                   // balloons
        {"nZ", graphic},                                   // cherry bomb
        {"o", automode}, {"d", automode},                  // as automode
    };
    return table;
}

inline const ModeDefinition& modeDefinition(const std::string& mode)
{
    for (const auto& definition : modeDefinitions()) {
        if (definition.mode == mode)
            return definition;
    }
    throw std::invalid_argument("no definition for mode " + mode);
}

// The transitions automode takes, in turn: each page of a round one further
// than the page before, and each round one further than the round before.
inline const std::vector<std::string>& automodeTransitions()
{
    static const std::vector<std::string> order{"e", "g", "i", "k", "p", "r", "f", "h", "j", "l", "q", "s"};
    return order;
}

} // namespace signemu::testing
