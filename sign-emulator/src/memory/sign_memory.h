#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "memory/colour.h"
#include "memory/sign_clock.h"
#include "memory/sign_model.h"

namespace signemu {

enum class FileType { text, string, dots };

// What a place in a text stands for: a character, or something the sign
// fills in each time it shows the text.
enum class Insert : std::uint8_t {
    none,    // the character `ch`
    string,  // the string file labelled `ch`
    picture, // the small dots picture labelled `ch`
    time,    // the clock's time of day
    date,    // the clock's date in format `ch` ('0'..'9')
};

// How a character was asked to look, as the codes in force when it came:
// the character set and the attributes. What each looks like depends on the
// sign's model, so the show decides.
namespace look {
inline constexpr std::uint8_t setMask = 0x0F;    // 0: the sign's own set; 1..14: 0x1A '1'..'>'
inline constexpr std::uint8_t wide = 0x10;       // attribute 0
inline constexpr std::uint8_t doubleWide = 0x20; // attribute 1
inline constexpr std::uint8_t wideCode = 0x40;   // 0x12, wide characters on
inline constexpr std::uint8_t shadow = 0x80;     // attribute 7
} // namespace look

// What TextChar::marks holds.
inline constexpr std::uint8_t flashMark = 0x01;       // between flash-on and flash-off codes
inline constexpr std::uint8_t colourGivenMark = 0x02; // a colour code chose `colour`

// Eight bytes, so a page of characters is one quick pass to read and copy.
struct TextChar {
    char ch = ' '; // the character (0x80 and up: the sign's extended set), or the insert's argument
    Colour colour;
    Insert insert = Insert::none;
    std::uint8_t marks = 0; // flashMark, colourGivenMark
    std::uint8_t look = 0;  // the look codes above

    bool flash() const { return (marks & flashMark) != 0; }
    // A string without a colour code of its own takes its caller's.
    bool colourGiven() const { return (marks & colourGivenMark) != 0; }
};

// One message inside a text file: where and how it is shown, and its characters.
struct Page {
    char position = ' ';
    std::string mode = "a"; // one mode code, or "n" plus the special mode's character
    std::uint8_t speed = 0; // 1 (slowest) .. 5 (fastest); 0: the sign's default
    bool noHold = false;    // no pause after the transition
    std::vector<TextChar> chars;
    std::optional<Rgb> shadowColour; // 0x1C Y: the colour of shadowed characters' shadows
};

struct MemoryFile {
    char label = 'A';
    FileType type = FileType::text;
    bool locked = false;
    unsigned size = 0; // bytes for text and string files; rows*256+columns for dots
    std::string startTime = "FF";
    std::string stopTime = "FF";
    std::string timesField = "FFFF"; // the last four bytes of its configuration entry, as read back
    std::string data;                // the bytes last written, as a read gives them back
    std::vector<Page> pages;         // text files
    std::vector<TextChar> chars;     // string files
    // Small dots pictures: rows x columns colour codes 0..8, row by row.
    unsigned rows = 0;
    unsigned columns = 0;
    std::vector<std::uint8_t> pixels;
};

// Large and RGB dots pictures are kept (and reported), not drawn.
struct StoredPicture {
    char command = 'M'; // 'M' large dots, 'K' RGB dots
    unsigned rows = 0;
    unsigned columns = 0;
    std::string data;
};

// Which text files the sign shows, in what order.
struct RunSequence {
    char kind = 'T'; // 'T' by their times, 'S' in order ignoring times, 'D' like T and deleted when done
    bool locked = false;
    std::string labels;
    bool fromConfiguration = true; // made by a memory configuration, not sent
};

// The memory pool of a BetaBrite-class sign, reported to reads and
// honoured by configurations; --memory-pool sets another.
inline constexpr unsigned defaultPoolBytes = 0x7800;
// Every configured file and stored picture costs this much of the pool on top of its size.
inline constexpr unsigned fileOverheadBytes = 11;

// What the sign holds in its memory. Memory persists across connections,
// like a real sign's across transmissions.
struct SignMemory {
    std::map<char, MemoryFile> files;
    std::string fileOrder; // labels in the order the configuration gave them
    // The priority text file "0": shown instead of everything else while it holds a message.
    std::optional<MemoryFile> priority;
    RunSequence sequence;
    SignClock clock;
    bool speakerOn = true;
    std::map<std::string, StoredPicture> storedPictures;
    // What the configured files and stored pictures may take, overhead included.
    unsigned poolBytes = defaultPoolBytes;
    // Which sign this is: its characters above 0x7F and its character sets.
    SignModel model = defaultModel;
    // Bumped when the display starts over (a text file, the sequence or the
    // memory layout changed); a string write changes the text in place.
    unsigned long displayEpoch = 0;
    // Bumped on every change, for outputs that mirror the memory.
    unsigned long changes = 0;
    // Whether the display showed text when the log last said so; blank at
    // power-on, as file A holds nothing yet.
    bool textShown = false;

    // At power-on the sign has one small text file A, so a plain text write
    // shows something even before anyone configures memory.
    static SignMemory powerOn();

    const MemoryFile* find(char label, FileType type) const;
    // Pool bytes the files and pictures take now, overhead included.
    unsigned long poolUsed() const;
    // The bytes a text file holds: its size; but a running sign of a model
    // that hands the rest of its pool to the first file of its table gives
    // that file (when it is a text file) all the pool no other file or
    // picture takes, which a read of the table lists as its size.
    unsigned textRoom(const MemoryFile& file) const;
};

// Pool bytes a file takes, overhead included: dots files hold rows x
// columns, the others their size, or the text they hold when a first file
// given the rest of the pool holds more.
unsigned long poolBytesOf(const MemoryFile& file);

inline constexpr unsigned powerOnFileASize = 256;
// The priority file has a fixed size outside the configured memory.
inline constexpr unsigned priorityFileSize = 125;
inline constexpr char priorityLabel = '0';

} // namespace signemu
