#pragma once

#include <string>
#include <vector>

namespace signemu::testing {

// Every mode a page may ask for: the plain letters, the special modes and automode.
inline std::vector<std::string> allModes()
{
    std::vector<std::string> modes;
    for (char c = 'a'; c <= 'v'; ++c) {
        if (c != 'n' && c != 'o' && c != 'd')
            modes.emplace_back(1, c);
    }
    for (const char c : std::string("0123456789ABCSTUVWXYZ"))
        modes.push_back(std::string("n") + c);
    modes.emplace_back("o");
    modes.emplace_back("d");
    return modes;
}

} // namespace signemu::testing
