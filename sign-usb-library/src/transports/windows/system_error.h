// Windows' own words for an error code, for reason lines.
#pragma once

#include <string>

namespace betabrite {

// "The system cannot find the file specified (error 2)": the system's message, one line, and the number.
std::string systemErrorText(unsigned long code);

} // namespace betabrite
