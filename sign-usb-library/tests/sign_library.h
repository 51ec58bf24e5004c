// The real libbetabriteusb.so, loaded through the dynamic loader as the program loads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SignLibrary {
public:
    SignLibrary(); // aborts the test run if the library or a symbol is missing
    ~SignLibrary();
    SignLibrary(const SignLibrary&) = delete;
    SignLibrary& operator=(const SignLibrary&) = delete;

    float open() const { return open_(); }
    float write(const char* bytes, std::int32_t length) const { return write_(bytes, length); }
    float write(const std::vector<unsigned char>& frame) const
    {
        return write_(reinterpret_cast<const char*>(frame.data()), static_cast<std::int32_t>(frame.size()));
    }
    float close() const { return close_(); }

private:
    void* handle_;
    float (*open_)();
    float (*write_)(const char*, std::int32_t);
    float (*close_)();
};
