#pragma once

namespace platform {

// Opens the null device onto standard input, output or error where the
// caller left one closed. Otherwise the first file or socket the run opens
// (the sign link) would take that descriptor and receive the report. Call it
// first thing, before anything else opens a file.
void openClosedStandardStreams();

} // namespace platform
