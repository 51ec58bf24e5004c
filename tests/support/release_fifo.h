#pragma once

#include <filesystem>

namespace test_support {

// A FIFO in a folder of its own, through which a test lets a held party go
// on: the test sign library's calls (TEST_SIGN_CALL_RELEASE) or the window
// test's stand-in program (--release). Each byte lets one wait go on; bytes
// given early are kept for the waits to come. The test keeps it open for
// writing all along, so the reader never blocks opening it nor reads an end
// of file; both go with the object.
class ReleaseFifo {
public:
    ReleaseFifo();
    ~ReleaseFifo();
    ReleaseFifo(const ReleaseFifo&) = delete;
    ReleaseFifo& operator=(const ReleaseFifo&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void release(int waits = 1) const;

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace test_support
