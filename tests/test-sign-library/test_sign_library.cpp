// A stand-in for the sign's USB library, for tests of the real program through
// the real loader. It records every call, and each frame's bytes in hex, one
// line per call, to the file named by TEST_SIGN_LOG. Settings:
//   TEST_SIGN_OPEN_RESULT    what open returns: a number, "nan" or "-0.0" (default 1.0)
//   TEST_SIGN_OPEN_DELAY_MS  how long open takes
//   TEST_SIGN_WRITE_DELAY_MS how long each write takes
//   TEST_SIGN_WRITE_RESULTS  what the writes return in turn, comma-separated numbers,
//                            "nan" or "-0.0" (default, and past the list: the length)
//   TEST_SIGN_CALL_STARTED   file created when a call starts, for a test that
//                            waits until the program is inside the library
//   TEST_SIGN_LOG_FOLDER     when set, open also records the current folder
// A build can leave out any one entry point (OMIT_OPEN, OMIT_CLOSE, OMIT_WRITE).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

void record(const std::string& line)
{
    const char* path = std::getenv("TEST_SIGN_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

void markCallStarted(const char* call)
{
    const char* path = std::getenv("TEST_SIGN_CALL_STARTED");
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* marker = std::fopen(path, "a")) {
        std::fprintf(marker, "%s\n", call);
        std::fclose(marker);
    }
}

void delayFrom(const char* setting)
{
    const char* value = std::getenv(setting);
    if (value == nullptr) {
        return;
    }
    const long milliseconds = std::strtol(value, nullptr, 10);
    if (milliseconds <= 0) {
        return;
    }
    timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // Sleep the whole time even when a signal arrives: a real transfer would.
    while (nanosleep(&remaining, &remaining) != 0) {}
}

float resultFrom(const std::string& text)
{
    if (text == "nan") {
        return std::nanf("");
    }
    return std::strtof(text.c_str(), nullptr);
}

[[maybe_unused]] float openResult()
{
    const char* value = std::getenv("TEST_SIGN_OPEN_RESULT");
    if (value == nullptr) {
        return 1.0f;
    }
    return resultFrom(value);
}

// The n-th write's result (counting from 0), or the length when the list says nothing.
[[maybe_unused]] float writeResult(int writeNumber, std::int32_t length)
{
    const char* value = std::getenv("TEST_SIGN_WRITE_RESULTS");
    std::string list = value == nullptr ? "" : value;
    std::size_t start = 0;
    for (int skipped = 0; skipped < writeNumber && start != std::string::npos; ++skipped) {
        start = list.find(',', start);
        start = start == std::string::npos ? start : start + 1;
    }
    if (start == std::string::npos || start >= list.size()) {
        return static_cast<float>(length);
    }
    return resultFrom(list.substr(start, list.find(',', start) - start));
}

} // namespace

#ifndef OMIT_OPEN
EXPORTED float USBBULK_Open()
{
    markCallStarted("open");
    delayFrom("TEST_SIGN_OPEN_DELAY_MS");
    if (std::getenv("TEST_SIGN_LOG_FOLDER") != nullptr) {
        char folder[4096];
        if (getcwd(folder, sizeof folder) != nullptr) {
            record(std::string("folder ") + folder);
        }
    }
    record("open");
    return openResult();
}
#endif

#ifndef OMIT_CLOSE
EXPORTED float USBBULK_Close()
{
    markCallStarted("close");
    record("close");
    return 1.0f;
}
#endif

#ifndef OMIT_WRITE
EXPORTED float USBBULK_Write(const char* bytes, std::int32_t length)
{
    markCallStarted("write");
    delayFrom("TEST_SIGN_WRITE_DELAY_MS");
    std::string line = "write " + std::to_string(length) + " ";
    static const char hexDigits[] = "0123456789ABCDEF";
    for (std::int32_t index = 0; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        line.push_back(hexDigits[byte >> 4]);
        line.push_back(hexDigits[byte & 0x0F]);
    }
    record(line);
    static int writesBefore = 0;
    return writeResult(writesBefore++, length);
}
#endif
