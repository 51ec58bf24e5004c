#include "protocol/sign_frames.h"

namespace {

constexpr std::uint8_t startOfHeader = 0x01;
constexpr std::uint8_t startOfText = 0x02;
constexpr std::uint8_t endOfTransmission = 0x04;
constexpr std::uint8_t escape = 0x1B;

constexpr std::string_view everySignType = "Z";
constexpr std::string_view everySignAddress = "00";

// Sync prefix, SOH, type code, address, STX: the same ten bytes in every frame.
ByteString frameHead(const ByteString& syncPrefix)
{
    ByteString head = syncPrefix;
    head.append(startOfHeader).append(everySignType).append(everySignAddress).append(startOfText);
    return head;
}

} // namespace

ByteString buildSyncPrefix() { return ByteString(5, 0x00); }

ByteString buildMemoryConfigurationFrame(const ByteString& syncPrefix)
{
    ByteString frame = frameHead(syncPrefix);
    frame.append("E");    // write special function
    frame.append("$");    // set memory configuration
    frame.append("A");    // file label A
    frame.append("A");    // file type: text
    frame.append("U");    // unlocked from the sign's own keyboard
    frame.append("07D0"); // textFileSize, 2000 bytes, whatever the message's length
    frame.append("FFFF"); // start and stop times: always shown
    frame.append(endOfTransmission);
    return frame;
}

ByteString buildTextFrame(const ByteString& syncPrefix, const DisplayProperties& properties)
{
    ByteString frame;
    // Head, the five bytes before the mode, the properties and EOT.
    frame.reserve(syncPrefix.size() + 5 + 5 + properties.displayMode.size() + properties.displayColor.size()
        + properties.displayText.size() + 1);
    frame.append(frameHead(syncPrefix));
    frame.append("A"); // write text file
    frame.append("A"); // file label A
    frame.append(escape);
    frame.append(" "); // display position: middle line
    frame.append(properties.displayMode);
    frame.append(properties.displayColor);
    frame.append(properties.displayText);
    frame.append(endOfTransmission);
    return frame;
}

std::size_t messageRoomInTextFile(const DisplayProperties& properties)
{
    // ESC and the position byte, then the mode and the colour sequence.
    const std::size_t before = 2 + properties.displayMode.size() + properties.displayColor.size();
    return before < textFileSize ? textFileSize - before : 0;
}
