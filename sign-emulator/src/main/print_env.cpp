#include "main/print_env.h"

namespace signemu {

std::string exportLine(const std::string& path)
{
    std::string quoted = "'";
    for (const char c : path) {
        // Nothing is special inside single quotes but the quote itself: close,
        // put an escaped quote, open again.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return "export BETABRITE_SIGN_SOCKET=" + quoted + "'\n";
}

} // namespace signemu
