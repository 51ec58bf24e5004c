#include "platform/terminal_charset.h"

namespace platform {

// The report reaches standard output on Windows only when it is redirected
// to a file or pipe, and it is written there as UTF-8, as on Linux.
bool localeIsUtf8() { return true; }

} // namespace platform
