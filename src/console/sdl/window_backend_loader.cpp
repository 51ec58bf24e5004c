/*
 * Finds the window module once per process and returns its backend. It first tries the loader's
 * own search by file name, then the install folder relative to the executable, then calls the
 * module's entry point. The result, null included, is kept in a function-local static, so a failed
 * load is not retried.
 */
#include "console/sdl/window_backend_module.h"
#include "console/window_backend.h"
#include "platform/dynamic_library.h"
#include "platform/executable_folder.h"

namespace console {

WindowBackend* windowBackend()
{
    static WindowBackend* const backend = []() -> WindowBackend* {
        platform::LibraryHandle module = platform::loadLibrary(windowModuleFileName);
        const std::filesystem::path folder = platform::executableFolder();
        // An empty executable folder skips the second try; with the default, bin/../lib/marqueon
        // normalises to lib/marqueon beside bin.
        if (module == nullptr && !folder.empty()) {
            const std::filesystem::path installed = folder / windowModuleInstalledFolder / windowModuleFileName;
            module = platform::loadLibrary(installed.lexically_normal().string());
        }
        if (module == nullptr) {
            return nullptr;
        }
        // Never unloaded: the window lives until the process ends.
        const auto entry
            = reinterpret_cast<WindowModuleEntry>(platform::findEntryPoint(module, windowModuleEntryPoint));
        // A module without the entry point counts the same as no module: null, so no window.
        return entry != nullptr ? entry() : nullptr;
    }();
    return backend;
}

} // namespace console
