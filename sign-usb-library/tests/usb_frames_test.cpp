// What reaches the sign's bulk OUT endpoint when frames are written.
#include "sign_frames.h"
#include "usb_test_fixture.h"

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Returns each captured packet's length in arrival order, so a test can check how a frame was
// split and not only its content.
std::vector<std::size_t> packetSizes(const std::vector<mock::Packet>& packets)
{
    std::vector<std::size_t> sizes;
    sizes.reserve(packets.size());
    for (const auto& packet : packets)
        sizes.push_back(packet.bytes.size());
    return sizes;
}

// Both open and close are expected to return 1.0f, and each write returns its byte count as a
// float.
TEST_F(UsbTest, BothFramesArriveInOrderWithNothingAdded)
{
    mock::Sign& sign = bus_.attach();
    Bytes first = frames::memoryConfiguration();
    Bytes second = frames::text("HELLO WORLD");

    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(first), static_cast<float>(first.size()));
    EXPECT_EQ(library_.write(second), static_cast<float>(second.size()));
    EXPECT_EQ(library_.close(), 1.0f);

    // The sign must receive exactly the two frames back to back, with no bytes added between or
    // around them.
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(sign.bytesTo(0x02), expected);
    for (const auto& packet : sign.packets())
        EXPECT_EQ(packet.endpoint, 0x02);
}

struct PacketCase {
    std::size_t frameLength;
    std::vector<std::size_t> packets; // sizes as the endpoint sees them
    // Prints only the frame length, so a failing case is named by its size.
    friend void PrintTo(const PacketCase& c, std::ostream* out) { *out << c.frameLength << " bytes"; }
};

class PacketBoundaries : public UsbTest, public testing::WithParamInterface<PacketCase> {};

TEST_P(PacketBoundaries, FrameEndIsVisibleOnTheBus)
{
    mock::Sign& sign = bus_.attach();
    Bytes frame = frames::textOfLength(GetParam().frameLength);

    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    library_.close();

    // Frames are cut into 64-byte packets, and a length that is an exact multiple of 64 ends with
    // an empty packet. For example, 128 gives {64, 64, 0}, and 200 gives three full packets plus
    // 200 − 192 = 8.
    EXPECT_EQ(packetSizes(sign.packets()), GetParam().packets);
    EXPECT_EQ(sign.bytesTo(0x02), frame);
}

// Each case is named by its frame length, e.g. "127".
INSTANTIATE_TEST_SUITE_P(Lengths, PacketBoundaries,
    testing::Values(PacketCase{63, {63}}, PacketCase{64, {64, 0}}, PacketCase{65, {64, 1}}, PacketCase{127, {64, 63}},
        PacketCase{128, {64, 64, 0}}, PacketCase{200, {64, 64, 64, 8}}),
    [](const auto& info) { return std::to_string(info.param.frameLength); });

// The endpoint comes from the descriptors; a sign with other numbers must work too.
struct EndpointCase {
    std::uint8_t outEndpoint;
    std::uint16_t maxPacket;
    std::size_t frameLength;
    std::vector<std::size_t> packets;
    friend void PrintTo(const EndpointCase& c, std::ostream* out)
    {
        *out << "endpoint " << int(c.outEndpoint) << ", packet " << c.maxPacket;
    }
};

class DescribedEndpoint : public UsbTest, public testing::WithParamInterface<EndpointCase> {};

TEST_P(DescribedEndpoint, DataGoesWhereTheDescriptorSays)
{
    mock::SignDescription description;
    description.outEndpoint = GetParam().outEndpoint;
    description.inEndpoint = 0x81;
    description.maxPacket = GetParam().maxPacket;
    // The IN endpoint stays at 0x81, so only the OUT endpoint and the packet size vary between
    // cases.
    mock::Sign& sign = bus_.attach(description);
    Bytes frame = frames::textOfLength(GetParam().frameLength);

    ASSERT_EQ(library_.open(), 1.0f);
    EXPECT_EQ(library_.write(frame), static_cast<float>(frame.size()));
    library_.close();

    EXPECT_EQ(sign.bytesTo(GetParam().outEndpoint), frame);
    EXPECT_EQ(packetSizes(sign.packets()), GetParam().packets);
}

// The same splitting rule holds at other packet sizes. A 64-byte frame at packet size 32 gives
// {32, 32, 0}, and a 30-byte frame at size 8 gives {8, 8, 8, 6}.
INSTANTIATE_TEST_SUITE_P(Descriptors, DescribedEndpoint,
    testing::Values(EndpointCase{0x01, 64, 64, {64, 0}}, EndpointCase{0x05, 32, 64, {32, 32, 0}},
        EndpointCase{0x03, 8, 30, {8, 8, 8, 6}}),
    [](const auto& info) {
        // std::to_string promotes the uint8_t to an integer, so 0x05 yields "ep5_packet32".
        return "ep" + std::to_string(info.param.outEndpoint) + "_packet" + std::to_string(info.param.maxPacket);
    });

} // namespace
