// The two frames the program sends, built here so tests can compare byte for byte.
#pragma once

#include <string>
#include <vector>

namespace frames {

inline std::vector<unsigned char> memoryConfiguration()
{
    return {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x5A, 0x30, 0x30, 0x02, 0x45, 0x24, 0x41, 0x41, 0x55, 0x30, 0x37, 0x44,
        0x30, 0x46, 0x46, 0x46, 0x46, 0x04};
}

inline std::vector<unsigned char> text(const std::string& message, unsigned char mode = 'a')
{
    std::vector<unsigned char> frame = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x5A, 0x30, 0x30, 0x02, 0x41, 0x41, 0x1B,
        0x20, mode, 0x1C, 0x5A, 0x34, 0x30, 0x46, 0x46, 0x46, 0x46};
    frame.reserve(frame.size() + message.size() + 1);
    for (char c : message)
        frame.push_back(static_cast<unsigned char>(c));
    frame.push_back(0x04);
    return frame;
}

// A frame of exactly the given length (text frame padded with message bytes).
inline std::vector<unsigned char> textOfLength(std::size_t length)
{
    const std::size_t overhead = text("").size();
    return text(std::string(length - overhead, 'M'));
}

} // namespace frames
