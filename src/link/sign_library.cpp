#include "link/sign_library.h"

#include <limits>

#include "link/critical_error.h"

namespace {

template <typename Function> Function resolve(platform::LibraryHandle module, const char* name)
{
    platform::EntryPoint entry = platform::findEntryPoint(module, name);
    if (entry == nullptr) {
        raiseCriticalError(CriticalError::entryPointMissing);
    }
    return reinterpret_cast<Function>(entry);
}

} // namespace

SignLibrary bindSignLibrary()
{
    SignLibrary library;
    library.module = platform::loadLibrary(platform::sharedLibraryFileName(signLibraryBaseName));
    if (library.module == nullptr) {
        raiseCriticalError(CriticalError::libraryMissing);
    }
    library.open = resolve<UsbBulkOpen>(library.module, "USBBULK_Open");
    library.close = resolve<UsbBulkClose>(library.module, "USBBULK_Close");
    library.write = resolve<UsbBulkWrite>(library.module, "USBBULK_Write");
    return library;
}

bool openLink(const SignLibrary& library)
{
    const float result = library.open();
    // Only a result equal to zero (either sign) is a failure; a NaN compares
    // unequal to everything and so counts as open.
    return !(result == 0.0f);
}

void writeFrame(const SignLibrary& library, const ByteString& frame)
{
    // The entry point takes a signed 32-bit length; no frame this program
    // can form comes near it, but a message that did is cut at the limit
    // rather than handed over with a wrapped, negative length.
    constexpr std::size_t longest = std::numeric_limits<std::int32_t>::max();
    const std::size_t length = frame.size() < longest ? frame.size() : longest;
    library.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::int32_t>(length));
}

void closeLink(const SignLibrary& library) { library.close(); }
