/*
 * Builds the power-on memory and turns stored codes into readable names: file types, display
 * positions, modes and special modes, plus a page's bare text. Unknown codes come back as a label
 * with their bytes escaped, so the raw value still appears in the name.
 */
#include "sign_memory.h"

#include "byte_escape.h"

namespace signemu {

SignMemory SignMemory::powerOn()
{
    // The file gets only its label and size. It keeps the default text type and starts with no
    // pages.
    SignMemory memory;
    MemoryFile file;
    file.label = 'A';
    file.size = powerOnFileASize;
    memory.files.emplace(file.label, file);
    return memory;
}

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
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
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
        // The unknown byte is kept in the name, escaped.
        return "unknown position " + escapeBytes(std::string(1, position));
    }
}

namespace {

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
    default:
        return "special " + escapeBytes(std::string(1, code));
    }
}

} // namespace

std::string modeName(const std::string& mode)
{
    // Two bytes starting with 'n' name a special mode, so "n5" gives "slide". Any other length is
    // unknown, and a bare "n" reaches the switch's default.
    if (mode.size() == 2 && mode[0] == 'n')
        return specialModeName(mode[1]);
    if (mode.size() != 1)
        return "unknown mode " + escapeBytes(mode);
    switch (mode[0]) {
    case 'a':
        return "rotate";
    case 'b':
        return "hold";
    case 'c':
        return "flash";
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
    default:
        return "unknown mode " + escapeBytes(mode);
    }
}

std::string pageText(const Page& page)
{
    // One output character per stored character, with colours dropped. The string is sized up
    // front and filled in place.
    std::string text(page.chars.size(), ' ');
    for (std::size_t i = 0; i < page.chars.size(); ++i)
        text[i] = page.chars[i].ch;
    return text;
}

} // namespace signemu
