// Writing a text file: the message the sign shows.

#include "commands/command_runner.h"

#include <utility>

#include "commands/page_log.h"
#include "common/byte_escape.h"
#include "memory/display_names.h"
#include "memory/text_reader.h"

namespace signemu {
namespace {

// One line per page, built in one string: a page may be most of 64 KiB.
std::string pageLine(
    const std::string& fileName, std::size_t index, std::size_t count, const Page& page, SignModel model)
{
    std::string line;
    line.reserve(fileName.size() + page.chars.size() + 128);
    line += fileName;
    if (count > 1) {
        line += " page ";
        line += std::to_string(index + 1);
        line += " of ";
        line += std::to_string(count);
    }
    line += ", ";
    line += positionName(page.position);
    line += " line, mode ";
    line += modeName(page.mode);
    line += ", ";
    appendColourList(line, page.chars);
    line += ", ";
    line += std::to_string(page.chars.size());
    line += " bytes: ";
    appendEscapedMarkup(line, page.chars, model);
    return line;
}

} // namespace

void CommandRunner::writeText(std::string_view body)
{
    if (body.empty()) {
        log_("text write without a file label; skipped");
        return;
    }
    const char label = body[0];
    std::string_view data = body.substr(1);
    if (label == priorityLabel && data.empty())
        return releasePriority();
    MemoryFile* file = textFileFor(label, data.size());
    if (file == nullptr)
        return;
    // A first file given the rest of the pool holds that much more.
    const unsigned room = memory_.textRoom(*file);
    if (data.size() > room) {
        log_("warning: text for file " + escapeByte(label) + " is " + std::to_string(data.size())
            + " bytes, the file holds " + std::to_string(room) + "; cut to " + std::to_string(room) + " bytes");
        data = data.substr(0, room);
    }
    file->data.assign(data);
    if (data.empty()) {
        file->pages.clear();
        changed(true);
        log_("text file " + escapeByte(label) + " emptied");
        return;
    }
    ParsedText parsed = parseTextData(data);
    file->pages = std::move(parsed.pages);
    changed(true);
    const std::string fileName = label == priorityLabel ? "priority text file 0" : "text file " + escapeByte(label);
    for (std::size_t i = 0; i < file->pages.size(); ++i)
        log_(pageLine(fileName, i, file->pages.size(), file->pages[i], memory_.model));
    for (const auto& note : parsed.notes)
        log_("  file " + escapeByte(label) + ": " + note);
    if (const std::string note = utf8Note(parsed.utf8, memory_.model); !note.empty())
        log_("  file " + escapeByte(label) + ": " + note);
}

// The text file a write goes to, made if it is the priority file; null (and
// the reason logged) when the sign has no text file of that label.
MemoryFile* CommandRunner::textFileFor(char label, std::size_t length)
{
    MemoryFile* file = nullptr;
    if (label == priorityLabel) {
        if (!memory_.priority) {
            memory_.priority.emplace();
            memory_.priority->label = priorityLabel;
            memory_.priority->size = priorityFileSize;
            memory_.priority->locked = true;
        }
        file = &*memory_.priority;
    } else {
        const auto found = memory_.files.find(label);
        if (found == memory_.files.end()) {
            log_("warning: text for file " + escapeByte(label) + ", which is not configured, dropped ("
                + std::to_string(length) + " bytes): the sign has no memory for it");
            return nullptr;
        }
        file = &found->second;
    }
    if (file->type != FileType::text) {
        log_("warning: file " + escapeByte(label) + " is a " + fileTypeName(file->type)
            + " file, not a text file; text dropped");
        return nullptr;
    }
    return file;
}

// An empty write to the priority file gives the display back to the run sequence.
void CommandRunner::releasePriority()
{
    if (memory_.priority) {
        memory_.priority.reset();
        changed(true);
        log_("priority file 0 released; the run sequence shows again");
    } else {
        log_("priority file 0 released (it held nothing)");
    }
}

} // namespace signemu
