// Whether a sign's memory table (its answer to F$) holds the table a memory configuration sets.
#pragma once

#include <string>
#include <string_view>

namespace betabrite {

// Empty when `answered` holds `configured`, else how it differs, for a reason line. Both are the
// entries after "E$", 11 characters a file: label, type, lock, size (4 hex), times (4 hex).
// They hold the same files in the same order, each with the same label, type, lock and times,
// and the same size, except that a running sign hands what is left of its memory to the first
// file, so a text file listed first may be larger. Hex digits are taken in either case.
std::string tableDifference(std::string_view configured, std::string_view answered);

} // namespace betabrite
