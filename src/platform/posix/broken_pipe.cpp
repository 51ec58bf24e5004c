/*
 * Ignores SIGPIPE, so a write to a closed pipe returns an error.
 */
#include "platform/broken_pipe.h"

#include <csignal>

namespace platform {

void surviveBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

} // namespace platform
