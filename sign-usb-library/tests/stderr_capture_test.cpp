// The capture the reason-line checks rely on: it catches what goes to
// descriptor 2, and fails the test rather than capturing nothing.
#include "stderr_capture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

TEST(StderrCaptureItself, CatchesWhatGoesToDescriptorTwo)
{
    StderrCapture capture;
    const char line[] = "to standard error\n";
    ASSERT_EQ(write(2, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
    EXPECT_EQ(capture.text(), line);
}

TEST(StderrCaptureItself, FailsTheTestWhenItCannotCapture)
{
    // No descriptor left to open: the temporary file cannot be made.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = before;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    EXPECT_NONFATAL_FAILURE(
        {
            StderrCapture capture;
            capture.text();
        },
        "cannot capture standard error: mkstemp");
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
}

} // namespace
