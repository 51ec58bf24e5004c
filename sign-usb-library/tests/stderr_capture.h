// Catches what is written to file descriptor 2 while it lives, to check reason lines.
// When it cannot capture (no temporary file, no spare descriptor) the test fails.
#pragma once

#include <string>

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Stops capturing (once) and returns everything written so far.
    std::string text();

private:
    int saved_ = -1;
    int file_ = -1;
    std::string text_;
};
