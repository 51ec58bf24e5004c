/*
 * Sizes a string file once for each label and compression setting, and caches the result. It runs
 * the file's characters through a LineBuilder that keeps no cells and never cuts, recording
 * running totals as it goes.
 */
#include "show/string_sizes.h"

#include <limits>

#include "show/line_builder.h"

namespace signemu {

const StringSizes::Sums& StringSizes::of(const MemoryFile& file, bool compressed)
{
    // Compressed and normal lines size the same string differently, so each is cached apart.
    const auto key = std::make_pair(file.label, compressed);
    if (const auto found = sums_.find(key); found != sums_.end())
        return found->second;
    Sums sums;
    const std::size_t count = file.chars.size();
    sums.columns.reserve(count + 1);
    sums.cells.reserve(count + 1);
    sums.times.reserve(count + 1);
    // The string's own characters, sized one at a time and never cut: the calling line is.
    LineWork work;
    work.keepCells = false;
    work.limit = std::numeric_limits<std::size_t>::max();
    work.inString = true;
    LineBuilder builder(&memory_, clock_, now_, compressed, work);
    std::size_t times = 0;
    // Totals are recorded before each add, so there are count+1 entries. For a string "AB", entry
    // 0 is all zero and entry 2 covers both characters.
    for (std::size_t i = 0;; ++i) {
        sums.columns.push_back(builder.columns());
        sums.cells.push_back(builder.cellCount());
        sums.times.push_back(times);
        if (i == count)
            break;
        const TextChar& c = file.chars[i];
        builder.add(c, c.colour);
        times += c.insert == Insert::time || c.insert == Insert::date ? 1 : 0;
    }
    // std::map nodes do not move on later inserts, so the returned reference stays valid while
    // this StringSizes lives.
    return sums_.emplace(key, std::move(sums)).first->second;
}

} // namespace signemu
