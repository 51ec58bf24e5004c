#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A counted run of 8-bit bytes. Frames, report lines and the message all carry
// NUL and other control bytes, so the length always travels with the data and
// nothing here is ever read up to a terminating NUL.
class ByteString {
public:
    ByteString() = default;
    // Built in place rather than appended to an empty vector: a range insert
    // into an empty vector trips a false -Wstringop-overflow in GCC 12 at -O3.
    explicit ByteString(std::string_view text)
        : bytes_(reinterpret_cast<const std::uint8_t*>(text.data()),
            reinterpret_cast<const std::uint8_t*>(text.data()) + text.size())
    {
    }
    ByteString(std::size_t count, std::uint8_t byte) : bytes_(count, byte) {}

    ByteString& append(const ByteString& other) { return appendBytes(other.bytes_.data(), other.bytes_.size()); }
    // Takes every byte of the view, embedded NULs included.
    ByteString& append(std::string_view text) { return appendBytes(text.data(), text.size()); }
    ByteString& append(std::uint8_t byte)
    {
        bytes_.push_back(byte);
        return *this;
    }

    // Room for this many bytes in all, so a string built from known pieces
    // is allocated once.
    void reserve(std::size_t total) { bytes_.reserve(total); }

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::uint8_t operator[](std::size_t index) const { return bytes_[index]; }
    auto begin() const { return bytes_.begin(); }
    auto end() const { return bytes_.end(); }

    friend bool operator==(const ByteString&, const ByteString&) = default;

private:
    ByteString& appendBytes(const void* from, std::size_t count)
    {
        // Copied straight in: no zero-filling first, and the vector's own
        // growth keeps repeated appends linear.
        const auto* bytes = static_cast<const std::uint8_t*>(from);
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
};

inline ByteString operator+(ByteString left, const ByteString& right) { return left.append(right); }
