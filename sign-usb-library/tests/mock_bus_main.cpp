// Test entry for programs that need the emulated USB bus: they must run with
// umockdev's preload library, so restart under umockdev-wrapper when it is missing.
#include "usb_test_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool preloadActive()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: from here on tests only replace these values.
    clearSignSettings();
    if (!preloadActive()) {
#if defined(__SANITIZE_ADDRESS__)
        // The preload library comes before the sanitizer runtime in the load order.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
#endif
        std::vector<char*> args{const_cast<char*>("umockdev-wrapper")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        execvp("umockdev-wrapper", args.data());
        std::perror("cannot run umockdev-wrapper (package umockdev)");
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
