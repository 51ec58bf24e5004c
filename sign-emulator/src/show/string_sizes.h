#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "memory/sign_clock.h"
#include "memory/sign_memory.h"

namespace signemu {

// What each string file adds to a line, worked out once per string and kept
// for every call of it: a text of thousands of calls to a long string is
// sized in one pass over the text. Holds while the memory and the minute do.
class StringSizes {
public:
    // Running totals over a string's characters: entry i is what its first i characters add.
    struct Sums {
        std::vector<long long> columns; // the gap after each cell included
        std::vector<std::size_t> cells;
        std::vector<std::size_t> times; // time and date inserts
    };

    StringSizes(const SignMemory& memory, const SignClock& clock, const CalendarTime& now)
        : memory_(memory), clock_(clock), now_(now)
    {
    }

    const Sums& of(const MemoryFile& file, bool compressed);

private:
    const SignMemory& memory_;
    const SignClock& clock_;
    const CalendarTime& now_;
    std::map<std::pair<char, bool>, Sums> sums_;
};

} // namespace signemu
