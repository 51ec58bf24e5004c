#include "platform/broken_pipe.h"

namespace platform {

// Windows has no signal for a reader that went away: the write just fails.
void surviveBrokenPipes() {}

} // namespace platform
