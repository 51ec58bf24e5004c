#pragma once

#include <sys/types.h>

#include <string>

namespace signemu {

// The process behind a connection, for the log: "pid 4242 (marqueon), started from 4240 (sh) <
// 4100 (ctest) < 1 (systemd)", each after the first the parent of the one before, as /proc shows
// them the moment it is asked. Says so when the process has ended already or lies outside this
// process's view (pid 0).
std::string describePeerProcess(pid_t pid);

} // namespace signemu
