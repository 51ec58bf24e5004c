#include "platform/quiet_sound_library.h"

#include <dlfcn.h>

namespace platform {

namespace {

// ALSA's error handler type: file, line, function, error number, then a
// printf format and its arguments.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

extern "C" void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void quietSoundLibrary()
{
    // The audio toolkit loads libasound itself when it opens a device; loading
    // the same library first (the loader hands both the one copy) lets us set
    // its process-wide handler. It stays loaded so the handler stays set.
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr) {
            return false;
        }
        const auto setHandler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler != nullptr) {
            setHandler(dropAlsaMessage);
        }
        return true;
    }();
    static_cast<void>(done);
}

} // namespace platform
