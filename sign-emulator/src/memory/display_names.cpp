/*
 * Turns the sign's stored codes for file types, page positions and display modes into readable
 * names. Any code without a name becomes a phrase carrying its escaped bytes, so an odd value
 * still appears in readable form.
 */
#include "memory/display_names.h"

#include "common/byte_escape.h"

namespace signemu {

std::string fileTypeName(FileType type)
{
    switch (type) {
    case FileType::text:
        return "text";
    case FileType::string:
        return "string";
    case FileType::dots:
        return "dots";
    }
    // Reached only when `type` holds a value outside the three enumerators, since each named one
    // returns inside the switch.
    return "unknown";
}

std::string positionName(char position)
{
    switch (position) {
    case ' ':
        return "middle";
    case '"':
        return "top";
    case '&':
        return "bottom";
    case '0':
        return "fill";
    case '1':
        return "left";
    case '2':
        return "right";
    default:
        // Any other byte keeps its escaped form after the phrase, so a control byte never lands
        // raw in the name.
        return "unknown position " + escapeBytes(std::string(1, position));
    }
}

namespace {

// Names the character that follows 'n' in a special mode. 'A' and ':' share a name, as do 'B' and
// ';', so two codes can give the same name.
std::string specialModeName(char code)
{
    switch (code) {
    case '0':
        return "twinkle";
    case '1':
        return "sparkle";
    case '2':
        return "snow";
    case '3':
        return "interlock";
    case '4':
        return "switch";
    case '5':
        return "slide";
    case '6':
        return "spray";
    case '7':
        return "starburst";
    case '8':
        return "welcome";
    case '9':
        return "slot machine";
    case 'A':
    case ':':
        return "news flash";
    case 'B':
    case ';':
        return "trumpet";
    case 'C':
        return "cycle colours";
    case 'S':
        return "thank you";
    case 'T':
        return "flag";
    case 'U':
        return "no smoking";
    case 'V':
        return "don't drink and drive";
    case 'W':
        return "running animal";
    case 'X':
        return "fireworks";
    case 'Y':
        return "balloons";
    case 'Z':
        return "cherry bomb";
    default:
        return "special " + escapeBytes(std::string(1, code));
    }
}

} // namespace

std::string modeName(const std::string& mode)
{
    // A two-byte mode starting with 'n' is a special mode: "n8" gives "welcome". A lone "n" falls
    // through to the switch, which has no 'n' case, so it comes back as an unknown mode.
    if (mode.size() == 2 && mode[0] == 'n')
        return specialModeName(mode[1]);
    // An empty mode, or one longer than one byte without the 'n' form, is named with the whole
    // string escaped.
    if (mode.size() != 1)
        return "unknown mode " + escapeBytes(mode);
    switch (mode[0]) {
    case 'a':
        return "rotate";
    case 'b':
        return "hold";
    case 'c':
        return "flash";
    case 'd':
        return "random";
    case 'e':
        return "roll up";
    case 'f':
        return "roll down";
    case 'g':
        return "roll left";
    case 'h':
        return "roll right";
    case 'i':
        return "wipe up";
    case 'j':
        return "wipe down";
    case 'k':
        return "wipe left";
    case 'l':
        return "wipe right";
    case 'm':
        return "scroll";
    case 'o':
        return "automode";
    case 'p':
        return "roll in";
    case 'q':
        return "roll out";
    case 'r':
        return "wipe in";
    case 's':
        return "wipe out";
    case 't':
        return "compressed rotate";
    case 'u':
        return "explode";
    case 'v':
        return "clock";
    default:
        return "unknown mode " + escapeBytes(mode);
    }
}

} // namespace signemu
