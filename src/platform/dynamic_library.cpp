#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

LibraryHandle loadLibrary(const std::string& fileName)
{
    // Everything resolved now, so a broken library fails here and not in the
    // middle of a frame; its symbols stay out of the global namespace.
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

EntryPoint findEntryPoint(LibraryHandle library, const std::string& name)
{
    void* symbol = dlsym(library, name.c_str());
    // POSIX guarantees that an object pointer from dlsym converts to a
    // function pointer.
    return reinterpret_cast<EntryPoint>(symbol);
}

} // namespace platform
