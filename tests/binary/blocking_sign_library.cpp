// A stand-in sign library whose write waits inside system calls a signal can break off, as a
// library reading from its device would: it opens the FIFO named by TEST_SIGN_WRITE_WAITS_ON
// and reads one byte from it, and retries neither. Like the other stand-in it records each call
// in TEST_SIGN_LOG ("open", "write LENGTH HEX", "close"), a call broken off by a signal as
// "interrupted", and marks a call's start in TEST_SIGN_CALL_STARTED.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

void addLine(const char* setting, const std::string& line)
{
    const char* path = std::getenv(setting);
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

void record(const std::string& line) { addLine("TEST_SIGN_LOG", line); }

// Open and read of the FIFO, each once: a signal that breaks one off shows in the log.
void waitOnTheFifo()
{
    const char* path = std::getenv("TEST_SIGN_WRITE_WAITS_ON");
    if (path == nullptr || *path == '\0') {
        return;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    char byte = 0;
    if (fd < 0 || read(fd, &byte, 1) < 0) {
        record(errno == EINTR ? "interrupted" : "failed");
    }
    if (fd >= 0) {
        close(fd);
    }
}

} // namespace

EXPORTED float USBBULK_Open()
{
    record("open");
    return 1.0f;
}

EXPORTED float USBBULK_Write(const char* bytes, std::int32_t length)
{
    addLine("TEST_SIGN_CALL_STARTED", "write");
    waitOnTheFifo();
    std::string line = "write " + std::to_string(length) + " ";
    static const char hexDigits[] = "0123456789ABCDEF";
    for (std::int32_t index = 0; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        line.push_back(hexDigits[byte >> 4]);
        line.push_back(hexDigits[byte & 0x0F]);
    }
    record(line);
    return static_cast<float>(length);
}

EXPORTED float USBBULK_Close()
{
    record("close");
    return 1.0f;
}
