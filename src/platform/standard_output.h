#pragma once

namespace platform {

// Bytes go to standard output and standard error exactly as written: no line
// feed turned into a carriage return and line feed on the way (Windows' text
// mode does that), so a script sees the same bytes on every system.
void makeStandardStreamsBinary();

// True when standard output is a file or a pipe, where a script reads it,
// rather than a terminal or nothing at all.
bool standardOutputRedirected();

} // namespace platform
