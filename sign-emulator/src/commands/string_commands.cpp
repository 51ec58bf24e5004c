// Writing a string file: text another text file shows in place.

#include "commands/command_runner.h"

#include <utility>

#include "commands/page_log.h"
#include "common/byte_escape.h"
#include "memory/text_reader.h"

namespace signemu {

void CommandRunner::writeString(std::string_view body)
{
    // The first byte is the label and the rest is the string's contents.
    if (body.empty()) {
        log_("string write without a file label; skipped");
        return;
    }
    const char label = body[0];
    const std::string_view data = body.substr(1);
    const auto found = memory_.files.find(label);
    if (found == memory_.files.end() || found->second.type != FileType::string) {
        log_("warning: string for file " + escapeByte(label) + ", which is not configured as a string file, dropped ("
            + std::to_string(data.size()) + " bytes)");
        return;
    }
    MemoryFile& file = found->second;
    // A string longer than the file's size clears both the stored bytes and the parsed characters.
    if (data.size() > file.size) {
        // Past its size the sign empties the string rather than cut it.
        file.data.clear();
        file.chars.clear();
        changed(false);
        log_("warning: string for file " + escapeByte(label) + " is " + std::to_string(data.size())
            + " bytes, the file holds " + std::to_string(file.size) + "; string emptied");
        return;
    }
    // The raw bytes are kept for reads, and the parsed characters are what text files show.
    file.data.assign(data);
    ParsedText parsed = parseStringData(data);
    // Only the first parsed page's characters are kept; any other pages are dropped.
    file.chars = std::move(parsed.pages.front().chars);
    changed(false);
    std::string line = "string file " + escapeByte(label) + ", " + std::to_string(data.size()) + " bytes: ";
    appendEscapedMarkup(line, file.chars, memory_.model);
    log_(line);
    // Parser notes are logged first, then the UTF-8 note if the write held any UTF-8-looking
    // sequences.
    for (const auto& note : parsed.notes)
        log_("  string " + escapeByte(label) + ": " + note);
    if (const std::string note = utf8Note(parsed.utf8, memory_.model); !note.empty())
        log_("  string " + escapeByte(label) + ": " + note);
}

} // namespace signemu
