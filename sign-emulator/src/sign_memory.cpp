#include "sign_memory.hpp"

#include "byte_escape.hpp"

namespace signemu {

SignMemory SignMemory::power_on()
{
    SignMemory memory;
    MemoryFile file;
    file.label = 'A';
    file.size = kPowerOnFileASize;
    memory.files.emplace(file.label, file);
    return memory;
}

std::string file_type_name(FileType type)
{
    switch (type) {
    case FileType::Text:
        return "text";
    case FileType::String:
        return "string";
    case FileType::Dots:
        return "dots";
    }
    return "unknown";
}

std::string position_name(char position)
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
        return "unknown position " + escape_bytes(std::string(1, position));
    }
}

namespace {

std::string special_mode_name(char code)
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
        return "special " + escape_bytes(std::string(1, code));
    }
}

} // namespace

std::string mode_name(const std::string& mode)
{
    if (mode.size() == 2 && mode[0] == 'n')
        return special_mode_name(mode[1]);
    if (mode.size() != 1)
        return "unknown mode " + escape_bytes(mode);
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
        return "unknown mode " + escape_bytes(mode);
    }
}

std::string page_text(const Page& page)
{
    std::string text;
    text.reserve(page.chars.size());
    for (const auto& c : page.chars)
        text += c.ch;
    return text;
}

} // namespace signemu
