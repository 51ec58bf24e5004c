#include "platform/terminal_charset.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace platform {

bool localeIsUtf8()
{
    // Asked of a locale object of our own, so the process's locale (which
    // the rest of the program relies on being "C") stays as it is. A
    // setting that names no installed locale leaves "C", as for any program.
    locale_t userLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (userLocale == static_cast<locale_t>(nullptr)) {
        return false;
    }
    const char* codeset = nl_langinfo_l(CODESET, userLocale);
    const bool utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    freelocale(userLocale);
    return utf8;
}

} // namespace platform
