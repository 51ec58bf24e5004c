/*
 * Waits for a condition on files, checking it again each time inotify reports a change in the
 * file's folder, until it holds or a deadline passes. waitForContent and waitForFile both go
 * through waitForChanges: the first passes a check that rereads the file, the second one that
 * tests whether it exists. The folder is watched rather than the file, so a file created later is
 * still seen. countOfLine stands apart and counts exact line matches in a text.
 */
#include "file_events.h"

#include <cerrno>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

#include "file_content.h"

namespace test_support {

namespace {

// Looks at `isMet` again after every change in `folder` until it is true or
// the time is up.
bool waitForChanges(
    const std::filesystem::path& folder, const std::function<bool()>& isMet, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Non-blocking, so the drain loop below stops once the queue is empty instead of hanging.
    const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (events < 0) {
        throw std::runtime_error("inotify_init1 failed");
    }
    // Watched before the first look, so no change falls between the two.
    if (inotify_add_watch(events, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        close(events);
        throw std::runtime_error("cannot watch " + folder.string());
    }
    bool met = isMet();
    while (!met) {
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            break;
        }
        pollfd readable{events, POLLIN, 0};
        // An interrupted poll falls through to a fresh check; the next pass recomputes the time
        // left.
        if (poll(&readable, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        alignas(inotify_event) char buffer[4096];
        // The events themselves are discarded: the check reads the file's state directly, so only
        // the wake-up matters.
        while (read(events, buffer, sizeof buffer) > 0) {}
        met = isMet();
    }
    close(events);
    return met;
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    // A bare name such as "calls.log" has no parent, so the current folder is watched.
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

} // namespace

bool waitForContent(const std::filesystem::path& file, const std::function<bool(const std::string&)>& done,
    std::chrono::milliseconds timeout)
{
    return waitForChanges(
        folderOf(file), [&] { return done(contentOf(file)); }, timeout);
}

bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds timeout)
{
    return waitForChanges(
        folderOf(file), [&] { return std::filesystem::exists(file); }, timeout);
}

std::size_t countOfLine(const std::string& text, const std::string& line)
{
    std::istringstream stream(text);
    std::size_t count = 0;
    for (std::string each; std::getline(stream, each);) {
        // getline drops the newline, so "a\na" and "a\na\n" both give 2 for the line "a".
        count += each == line ? 1 : 0;
    }
    return count;
}

} // namespace test_support
