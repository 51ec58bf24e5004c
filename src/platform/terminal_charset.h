#pragma once

namespace platform {

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) has UTF-8 for its
// character set, so the terminal can be sent UTF-8 text.
bool localeIsUtf8();

} // namespace platform
