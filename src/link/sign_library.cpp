#include "link/sign_library.h"

#include <atomic>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "link/critical_error.h"
#include "platform/library_search.h"
#include "platform/process_end.h"

namespace {

// The line after "Cannot find dynamic library file": the loader's own
// reason when a file by that name is there but will not load (wrong
// architecture, a missing dependency), otherwise every place looked in.
std::string missingLibraryAdvice(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const std::string problem = platform::libraryLoadProblem(name);
        if (!problem.empty()) {
            return "cannot load the sign library: " + problem;
        }
    }
    std::string folders;
    for (const std::string& folder : platform::librarySearchFolders()) {
        folders += folder + ", ";
    }
    std::string tried = names.front();
    if (names.size() > 1) {
        tried += " (or " + names.back() + ")";
    }
    return tried + " is not in " + folders + platform::librarySearchAdvice();
}

template <typename Function> Function resolve(platform::LibraryHandle module, const char* name)
{
    platform::EntryPoint entry = platform::findEntryPoint(module, name);
    if (entry == nullptr) {
        std::string file = platform::libraryFilePath(module);
        if (file.empty()) {
            file = platform::sharedLibraryFileName(signLibraryBaseName);
        }
        raiseCriticalError(CriticalError::entryPointMissing,
            file + " has no entry point " + name + " (it needs USBBULK_Open, USBBULK_Close and USBBULK_Write)");
    }
    return reinterpret_cast<Function>(entry);
}

// The bound library's USBBULK_Release, for the ending routine to reach.
std::atomic<UsbBulkRelease> boundRelease{nullptr};
static_assert(std::atomic<UsbBulkRelease>::is_always_lock_free);

// Run by every ending of the process, a stop signal's handler included: the
// library does nothing there but put its line back. Silent, so a stopped
// run's report is the same with it as without; once the link is closed, it
// has nothing left to do.
void giveBackSignLine()
{
    if (const UsbBulkRelease release = boundRelease.load()) {
        release();
    }
}

} // namespace

SignLibrary bindSignLibrary()
{
    SignLibrary library;
    std::vector<std::string> names{platform::sharedLibraryFileName(signLibraryBaseName)};
    if (std::string versioned = platform::versionedLibraryFileName(signLibraryBaseName, signLibraryMajorVersion);
        !versioned.empty()) {
        names.push_back(std::move(versioned));
    }
    for (const std::string& name : names) {
        library.module = platform::loadLibrary(name);
        if (library.module != nullptr) {
            break;
        }
    }
    if (library.module == nullptr) {
        raiseCriticalError(CriticalError::libraryMissing, missingLibraryAdvice(names));
    }
    library.open = resolve<UsbBulkOpen>(library.module, "USBBULK_Open");
    library.close = resolve<UsbBulkClose>(library.module, "USBBULK_Close");
    library.write = resolve<UsbBulkWrite>(library.module, "USBBULK_Write");
    library.release = reinterpret_cast<UsbBulkRelease>(platform::findEntryPoint(library.module, "USBBULK_Release"));
    boundRelease.store(library.release);
    platform::runBeforeEnding(giveBackSignLine);
    return library;
}

bool openLink(const SignLibrary& library)
{
    const float result = library.open();
    // Only a result equal to zero (either sign) is a failure; a NaN compares
    // unequal to everything and so counts as open.
    return !(result == 0.0f);
}

bool writeFrame(const SignLibrary& library, const ByteString& frame)
{
    // The entry point takes a signed 32-bit length; no frame this program
    // can form comes near it, but a message that did is cut at the limit
    // rather than handed over with a wrapped, negative length.
    constexpr std::size_t longest = std::numeric_limits<std::int32_t>::max();
    const std::size_t length = frame.size() < longest ? frame.size() : longest;
    const float result = library.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::int32_t>(length));
    return !(result == 0.0f);
}

void closeLink(const SignLibrary& library) { library.close(); }
