// The capture the reason-line checks rely on: it catches what goes to
// descriptor 2, and fails the test rather than capturing nothing.
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

TEST(StderrCaptureItself, CatchesWhatGoesToDescriptorTwo)
{
    StderrCapture capture;
    const char line[] = "to standard error\n";
    ASSERT_EQ(write(2, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
    EXPECT_EQ(capture.text(), line);
}

// Run only by the test below, in a fresh process of this program: with no
// descriptor left to open, the temporary file cannot be made.
TEST(StderrCaptureItself, DISABLED_WithoutADescriptorLeft)
{
    rlimit none{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &none), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    StderrCapture capture;
    capture.text();
}

TEST(StderrCaptureItself, FailsTheTestWhenItCannotCapture)
{
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Straight into a fresh copy of this program: nothing runs in the fork itself.
        dup2(output[1], 1);
        dup2(output[1], 2);
        execl("/proc/self/exe", "sign_socket_test", "--gtest_also_run_disabled_tests",
            "--gtest_filter=StderrCaptureItself.DISABLED_WithoutADescriptorLeft", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(count));
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the test ran without a capture and passed:\n" << said;
    EXPECT_NE(said.find("cannot capture standard error: mkstemp"), std::string::npos) << said;
}

} // namespace
