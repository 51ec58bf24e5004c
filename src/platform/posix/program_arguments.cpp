/*
 * Copies each of the argc strings in argv, the program name included, into a vector of byte
 * strings.
 */
#include "platform/program_arguments.h"

namespace platform {

std::vector<ByteString> programArguments(int argc, char** argv)
{
    std::vector<ByteString> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int index = 0; index < argc; ++index) {
        arguments.emplace_back(argv[index]);
    }
    return arguments;
}

} // namespace platform
