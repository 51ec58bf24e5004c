#include "platform/standard_streams.h"

namespace platform {

// A GUI program on Windows starts without standard streams unless the caller
// redirects them, and a descriptor it opens is never handed to a sign link
// the way POSIX reuses the lowest free number: nothing to fill in.
void openClosedStandardStreams() {}

} // namespace platform
