/*
 * Redirects descriptor 2 into an unlinked temporary file from construction until text() or the
 * destructor, then restores it and reads the file back. saved_ >= 0 marks a live capture, so only
 * the first text() reads; later calls return the stored text_.
 */
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A capture that cannot capture would let every "nothing on stderr" check pass unseen.
void captureFailed(const char* step)
{
    ADD_FAILURE() << "cannot capture standard error: " << step << ": " << std::strerror(errno);
}

} // namespace

StderrCapture::StderrCapture()
{
    char name[] = "/tmp/betabrite-stderr-XXXXXX";
    file_ = mkstemp(name);
    if (file_ < 0) {
        captureFailed("mkstemp");
        return;
    }
    // Unlinked at once, the file is freed when its last descriptor closes.
    unlink(name);
    // Flushed first so stdio output buffered before the capture stays out of the file.
    std::fflush(stderr);
    saved_ = dup(2);
    if (saved_ < 0) {
        captureFailed("dup");
        close(file_);
        file_ = -1;
        return;
    }
    if (dup2(file_, 2) < 0) {
        captureFailed("dup2");
        close(saved_);
        saved_ = -1;
        close(file_);
        file_ = -1;
    }
}

StderrCapture::~StderrCapture() { text(); }

std::string StderrCapture::text()
{
    if (saved_ >= 0) {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        // Writes through descriptor 2 left the shared offset at the end, so reading starts from
        // offset 0.
        if (lseek(file_, 0, SEEK_SET) < 0)
            captureFailed("lseek");
        char buffer[4096];
        ssize_t n;
        while ((n = read(file_, buffer, sizeof(buffer))) > 0)
            text_.append(buffer, static_cast<std::size_t>(n));
        if (n < 0)
            captureFailed("read");
        close(file_);
        file_ = -1;
    }
    return text_;
}
