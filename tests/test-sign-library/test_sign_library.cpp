// A stand-in for the sign's USB library, for tests of the real program through
// the real loader. It records every call, and each frame's bytes in hex, one
// line per call, to the file named by TEST_SIGN_LOG. Settings:
//   TEST_SIGN_OPEN_RESULT    what open returns: a number, "nan" or "-0.0" (default 1.0)
//   TEST_SIGN_OPEN_DELAY_MS  how long open takes
//   TEST_SIGN_WRITE_DELAY_MS how long each write takes
//   TEST_SIGN_WRITE_RESULTS  what the writes return in turn, comma-separated numbers,
//                            "nan" or "-0.0" (default, and past the list: the length)
//   TEST_SIGN_CLOSE_DELAY_MS how long each close takes
//   TEST_SIGN_CALL_STARTED   file created when a call starts, for a test that
//                            waits until the program is inside the library
//   TEST_SIGN_LOG_FOLDER     when set, open also records the current folder
// A build can leave out any one entry point (OMIT_OPEN, OMIT_CLOSE, OMIT_WRITE).
// The same source is the Windows betabriteusb.dll: there the entry points use
// the standard calling convention and are exported by their plain names.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#define EXPORTED extern "C" __declspec(dllexport)
#define ENTRY_CALL __stdcall
#else
#define EXPORTED extern "C" __attribute__((visibility("default")))
#define ENTRY_CALL
#endif

namespace {

void record(const std::string& line)
{
    const char* path = std::getenv("TEST_SIGN_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* log = std::fopen(path, "ab")) {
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
    if (std::FILE* marker = std::fopen(path, "ab")) {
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
    // Sleeps the whole time even when a signal arrives (the runtime resumes
    // an interrupted sleep): a real transfer would.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
EXPORTED float ENTRY_CALL USBBULK_Open()
{
    markCallStarted("open");
    delayFrom("TEST_SIGN_OPEN_DELAY_MS");
    if (std::getenv("TEST_SIGN_LOG_FOLDER") != nullptr) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::current_path(error);
        if (!error) {
            record("folder " + folder.string());
        }
    }
    record("open");
    return openResult();
}
#endif

#ifndef OMIT_CLOSE
EXPORTED float ENTRY_CALL USBBULK_Close()
{
    markCallStarted("close");
    delayFrom("TEST_SIGN_CLOSE_DELAY_MS");
    record("close");
    return 1.0f;
}
#endif

#ifndef OMIT_WRITE
EXPORTED float ENTRY_CALL USBBULK_Write(const char* bytes, std::int32_t length)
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
