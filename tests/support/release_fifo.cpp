/*
 * Makes a private temporary folder with a named pipe in it and keeps that pipe open for reading
 * and writing, non-blocking, for the object's whole life. Each call to release writes one byte per
 * wait to be let go. The destructor closes the pipe and removes the folder.
 */
#include "release_fifo.h"

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

ReleaseFifo::ReleaseFifo()
{
    std::string folder = (std::filesystem::temp_directory_path() / "release-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the string's own buffer, so folder holds the made name only
    // once it succeeds.
    if (mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    folder_ = folder;
    path_ = folder_ / "release";
    // Read and write: open at once, with no reader yet, and never seen closed.
    if (mkfifo(path_.c_str(), 0600) != 0 || (fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
        // The constructor throws here, so no destructor runs; the folder is removed now.
        std::filesystem::remove_all(folder_);
        throw std::runtime_error("cannot make the FIFO " + path_.string());
    }
}

ReleaseFifo::~ReleaseFifo()
{
    close(fd_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ReleaseFifo::release(int waits) const
{
    // One byte per wait: release(3) writes "rrr". Each held wait reads one byte, whatever its
    // value.
    const std::string bytes(static_cast<std::size_t>(waits), 'r');
    // A short write counts as a failure too.
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write to the FIFO " + path_.string());
    }
}

} // namespace test_support
