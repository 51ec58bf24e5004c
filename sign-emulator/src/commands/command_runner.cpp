#include "commands/command_runner.h"

#include <utility>

#include "common/byte_escape.h"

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
    const std::string_view body = command.substr(1);
    switch (command[0]) {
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
        return storeBigPicture(command[0], body);
    default:
        log_("command " + escapeByte(command[0]) + " not understood; skipped " + std::to_string(command.size())
            + " byte(s)");
    }
}

} // namespace signemu
