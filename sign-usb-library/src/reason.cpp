#include "reason.h"

#include <cstdio>
#include <string>

namespace betabrite {

void tellReason(std::string_view line)
{
    // One write per line so lines from several threads or processes do not interleave.
    std::string text = "betabriteusb: ";
    text.append(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace betabrite
