#pragma once

#include <string>
#include <vector>

#include "main/options.h"

namespace signemu {

// One command-line option: what getopt_long matches, what --help prints and
// what checks and stores its value. Every option is one entry of the table.
struct OptionEntry {
    // Checks `value` (empty for an option without one) and stores it; false with `error` set.
    using Take = bool (*)(Options& options, const std::string& value, std::string& error);

    const char* name;      // without the leading dashes
    char shortName;        // 0: none
    const char* valueName; // nullptr: takes no value
    const char* help;      // one paragraph, wrapped by the help text
    Take take;
    bool inSynopsis = true; // false: an information option, on its own usage line
};

// In the order --help lists them.
const std::vector<OptionEntry>& optionTable();

} // namespace signemu
