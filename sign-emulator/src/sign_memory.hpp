#pragma once

#include <map>
#include <string>
#include <vector>

#include "colour.hpp"

namespace signemu {

enum class FileType { Text, String, Dots };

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
    FileType type = FileType::Text;
    bool locked = false;
    unsigned size = 0; // bytes for text and string files; rows*256+columns for dots
    std::string start_time = "FF";
    std::string stop_time = "FF";
    std::vector<Page> pages;
};

// What the sign holds in its memory. Memory persists across connections,
// like a real sign's across transmissions.
struct SignMemory {
    std::map<char, MemoryFile> files;

    // At power-on the sign has one small text file A, so a plain text write
    // shows something even before anyone configures memory.
    static SignMemory power_on();
};

inline constexpr unsigned kPowerOnFileASize = 256;

std::string file_type_name(FileType type);
std::string position_name(char position);
std::string mode_name(const std::string& mode);
// The page's characters as plain text.
std::string page_text(const Page& page);

} // namespace signemu
