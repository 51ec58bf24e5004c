#include "commands/command_runner.h"

#include <utility>

#include "common/byte_escape.h"
#include "memory/show_list.h"

namespace signemu {

CommandRunner::CommandRunner(SignMemory& memory, Log log)
    : memory_(memory), log_(std::move(log)), hostClock_([] { return std::time(nullptr); })
{
}

void CommandRunner::changed(bool restartDisplay)
{
    ++changes_;
    ++memory_.changes;
    if (restartDisplay)
        ++memory_.displayEpoch;
}

void CommandRunner::answer(const std::string& what, std::string_view payload)
{
    if (!reply_) {
        log_("read of " + what + " not answered: this link has no way back");
        return;
    }
    reply_(payload);
    log_("read of " + what + " answered (" + std::to_string(payload.size()) + " bytes)");
}

void CommandRunner::run(std::string_view command)
{
    if (command.empty()) {
        log_("empty command; skipped");
        return;
    }
    const unsigned long before = changes_;
    carryOut(command[0], command.substr(1));
    if (changes_ != before)
        noteDisplay();
}

void CommandRunner::carryOut(char code, std::string_view body)
{
    switch (code) {
    case 'A':
        return writeText(body);
    case 'B':
        return readText(body);
    case 'E':
        return specialFunction(body);
    case 'F':
        return readSpecial(body);
    case 'G':
        return writeString(body);
    case 'H':
        return readString(body);
    case 'I':
        return writePicture(body);
    case 'J':
        return readPicture(body);
    case 'K':
    case 'M':
        return storeBigPicture(code, body);
    default:
        log_(
            "command " + escapeByte(code) + " not understood; skipped " + std::to_string(body.size() + 1) + " byte(s)");
    }
}

// After the command's own lines, so the log reads in order. A sign that is sent a memory
// configuration resets and stands blank until text comes; tests follow that here. The short
// flicker of a sign taking a text write is not drawn, so it has no line.
void CommandRunner::noteDisplay()
{
    const bool shows = showsText(memory_, hostClock_());
    if (shows == memory_.textShown)
        return;
    memory_.textShown = shows;
    log_(shows ? "display shows text" : "display blank: nothing to show");
}

} // namespace signemu
