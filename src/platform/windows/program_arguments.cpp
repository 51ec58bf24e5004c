#include "platform/program_arguments.h"

#include <windows.h>

#include "platform/command_line.h"

namespace platform {

std::vector<ByteString> programArguments(int /*argc*/, char** /*argv*/)
{
    // The C runtime's argv follows other quoting rules (backslashes escape
    // quotes there); the whole line is taken instead and split our way.
    const char* commandLine = GetCommandLineA();
    return splitCommandLine(commandLine == nullptr ? "" : commandLine);
}

} // namespace platform
