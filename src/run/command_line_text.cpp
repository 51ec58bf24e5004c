/*
 * Joins the arguments after the program's path, one blank apart; the first loop sums each length
 * plus one, so the second appends without the text growing again.
 */
#include "run/command_line_text.h"

ByteString formCommandLineText(const std::vector<ByteString>& argumentsWithProgram)
{
    ByteString text;
    std::size_t total = 0;
    for (std::size_t index = 1; index < argumentsWithProgram.size(); ++index) {
        total += argumentsWithProgram[index].size() + 1;
    }
    text.reserve(total);
    for (std::size_t index = 1; index < argumentsWithProgram.size(); ++index) {
        if (index > 1) {
            text.append(" ");
        }
        text.append(argumentsWithProgram[index]);
    }
    return text;
}
