/*
 * Splits a command line into byte-string tokens. Runs of ASCII whitespace separate tokens, and a
 * double quote opens a token that runs to the next quote, with the quotes dropped.
 */
#include "platform/command_line.h"

namespace platform {

namespace {

bool isWhitespace(unsigned char byte)
{
    // Only the ASCII blanks: bytes from 0x80 up are never whitespace,
    // whatever the locale says.
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

} // namespace

std::vector<ByteString> splitCommandLine(std::string_view commandLine)
{
    std::vector<ByteString> tokens;
    std::size_t position = 0;
    const std::size_t length = commandLine.size();

    while (position < length) {
        while (position < length && isWhitespace(static_cast<unsigned char>(commandLine[position]))) {
            ++position;
        }
        if (position == length) {
            break;
        }
        // Whitespace inside the quotes is kept, and "" yields an empty token. Text right after a
        // closing quote starts a new token: a "b c"d gives a, b c and d.
        if (commandLine[position] == '"') {
            ++position;
            if (position == length) {
                break; // a lone quote at the very end makes no token
            }
            const std::size_t closing = commandLine.find('"', position);
            // An unclosed quote takes the rest of the line as one token.
            const std::size_t tokenEnd = closing == std::string_view::npos ? length : closing;
            tokens.emplace_back(commandLine.substr(position, tokenEnd - position));
            position = closing == std::string_view::npos ? length : closing + 1;
        } else {
            // A quote in the middle of an unquoted token is kept as an ordinary byte, so ab"c
            // stays one token.
            const std::size_t start = position;
            while (position < length && !isWhitespace(static_cast<unsigned char>(commandLine[position]))) {
                ++position;
            }
            tokens.emplace_back(commandLine.substr(start, position - start));
        }
    }
    return tokens;
}

} // namespace platform
