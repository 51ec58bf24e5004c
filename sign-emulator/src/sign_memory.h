#pragma once

#include <map>
#include <string>
#include <vector>

#include "colour.h"

namespace signemu {

enum class FileType { text, string, dots };

struct TextChar {
    char ch = ' '; // printable ASCII only
    Colour colour;
};

// One message inside a text file: where and how it is shown, and its characters.
struct Page {
    char position = ' ';
    std::string mode = "a"; // one mode code, or "n" plus the special mode's character
    std::vector<TextChar> chars;
};

struct MemoryFile {
    char label = 'A';
    FileType type = FileType::text;
    bool locked = false;
    unsigned size = 0; // bytes for text and string files; rows*256+columns for dots
    std::string startTime = "FF";
    std::string stopTime = "FF";
    std::vector<Page> pages;
};

// What the sign holds in its memory. Memory persists across connections,
// like a real sign's across transmissions.
struct SignMemory {
    std::map<char, MemoryFile> files;

    // At power-on the sign has one small text file A, so a plain text write
    // shows something even before anyone configures memory.
    static SignMemory powerOn();
};

inline constexpr unsigned powerOnFileASize = 256;

std::string fileTypeName(FileType type);
std::string positionName(char position);
std::string modeName(const std::string& mode);
// The page's characters as plain text.
std::string pageText(const Page& page);

} // namespace signemu
