#pragma once

namespace signemu {

// Opens /dev/null onto standard input, output or error where the caller
// left one closed, so the first socket this program makes can never take
// descriptor 1 or 2 and receive its log. Call first thing in main; false if
// a closed one could not be filled.
bool openClosedStandardStreams();

} // namespace signemu
