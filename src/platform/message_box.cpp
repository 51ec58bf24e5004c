#include "platform/message_box.h"

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

namespace platform {

namespace {

bool displayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The SDL 1.2 API has no message box; its compatibility layer runs on SDL2,
// whose simple message box is a real modal dialog. It is reached at run time
// so the 1.2 and 2.0 APIs never meet at link time.
using ShowSimpleMessageBox = int (*)(std::uint32_t flags, const char* title, const char* message, void* window);
constexpr std::uint32_t errorBoxFlag = 0x10;

} // namespace

bool showErrorBox(const std::string& caption, const std::string& text)
{
    if (!displayAvailable()) {
        return false;
    }
    void* toolkit = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (toolkit == nullptr) {
        return false;
    }
    auto show = reinterpret_cast<ShowSimpleMessageBox>(dlsym(toolkit, "SDL_ShowSimpleMessageBox"));
    if (show == nullptr) {
        return false;
    }
    return show(errorBoxFlag, caption.c_str(), text.c_str(), nullptr) == 0;
}

} // namespace platform
