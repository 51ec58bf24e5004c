// Any mode, colour and text: the text frame is the fixed head, the fields
// appended unchanged, and one EOT, whatever bytes they hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "protocol/sign_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first two bytes say how long the mode and colour fields are.
    const std::size_t modeLength = data[0] % 4;
    const std::size_t colorLength = data[1] % 16;
    const std::uint8_t* rest = data + 2;
    const std::size_t restSize = size - 2;
    if (modeLength + colorLength > restSize) {
        return 0;
    }
    auto field = [](const std::uint8_t* from, std::size_t length) {
        return ByteString(std::string_view(reinterpret_cast<const char*>(from), length));
    };
    const DisplayProperties properties{field(rest, modeLength), field(rest + modeLength, colorLength),
        field(rest + modeLength + colorLength, restSize - modeLength - colorLength)};
    const ByteString prefix = buildSyncPrefix();
    const ByteString frame = buildTextFrame(prefix, properties);

    const ByteString expected = ByteString(std::string_view("\0\0\0\0\0\x01Z00\x02"
                                                            "AA\x1B ",
                                               14))
                                    .append(properties.displayMode)
                                    .append(properties.displayColor)
                                    .append(properties.displayText)
                                    .append(std::uint8_t{0x04});
    if (!(frame == expected)) {
        std::abort();
    }
    if (buildMemoryConfigurationFrame(prefix).size() != 24) {
        std::abort();
    }
    return 0;
}
