#include "run/command_line_text.h"

ByteString formCommandLineText(const std::vector<ByteString>& argumentsWithProgram)
{
    ByteString text;
    for (std::size_t index = 1; index < argumentsWithProgram.size(); ++index) {
        if (index > 1) {
            text.append(" ");
        }
        text.append(argumentsWithProgram[index]);
    }
    return text;
}
