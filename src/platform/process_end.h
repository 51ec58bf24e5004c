#pragma once

namespace platform {

// Ends the whole process at once with the given status, from any thread,
// after flushing standard output and standard error. No exit handlers run,
// so nothing is torn down under a thread that is still drawing.
[[noreturn]] void endProcess(int exitStatus);

} // namespace platform
