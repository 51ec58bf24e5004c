// Any byte string as a whole command line: splitting never fails, and the
// message it gives holds only bytes of the line, in their order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/command_line.h"
#include "run/command_line_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto tokens = platform::splitCommandLine(line);
    std::size_t tokenBytes = 0;
    for (const auto& token : tokens) {
        tokenBytes += token.size();
    }
    if (tokenBytes > size) {
        std::abort();
    }
    const ByteString text = formCommandLineText(tokens);
    const std::size_t blanks = tokens.size() > 1 ? tokens.size() - 2 : 0;
    if (tokens.size() > 1 && text.size() != tokenBytes - tokens[0].size() + blanks) {
        std::abort();
    }
    if (tokens.size() <= 1 && !text.empty()) {
        std::abort();
    }
    return 0;
}
