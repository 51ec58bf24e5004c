/*
 * Loads the library at BETABRITE_LIBRARY_PATH and binds its three exports to the pointers the
 * header's wrappers call; a missing library or export aborts the whole run, and the destructor
 * unloads it.
 */
#include "sign_library.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// Never returns null: a missing export is reported with the loader's reason, then aborts.
void* mustFind(void* handle, const char* name)
{
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        std::fprintf(stderr, "missing export %s: %s\n", name, dlerror());
        std::abort();
    }
    return symbol;
}

} // namespace

SignLibrary::SignLibrary()
{
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than
    // at the first call.
    handle_ = dlopen(BETABRITE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        std::fprintf(stderr, "cannot load %s: %s\n", BETABRITE_LIBRARY_PATH, dlerror());
        std::abort();
    }
    open_ = reinterpret_cast<float (*)()>(mustFind(handle_, "USBBULK_Open"));
    write_ = reinterpret_cast<float (*)(const char*, std::int32_t)>(mustFind(handle_, "USBBULK_Write"));
    close_ = reinterpret_cast<float (*)()>(mustFind(handle_, "USBBULK_Close"));
}

SignLibrary::~SignLibrary() { dlclose(handle_); }
