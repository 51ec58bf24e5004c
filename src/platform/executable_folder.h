#pragma once

namespace platform {

// Makes the folder holding the running executable the current directory.
// Returns false when it cannot be found or entered; the run goes on anyway.
bool changeToExecutableFolder();

} // namespace platform
