// A byte above 0x7F on a line set to 7 data bits would arrive as another byte, so such a frame is
// refused whole wherever the library knows the line is 7-bit: a serial device (default 9600,7E1),
// rfc2217:// (the library sets the line there), and socket:// once BETABRITE_SIGN_LINE_SETTINGS
// says so (a raw server's line is set on the server). The emulated sign's socket carries bytes.
#include "line_fixture.h"
#include "line_peers.h"
#include "sign_frames.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>

namespace {

enum class Transport { serial, socket, comPort, emulatedSign };

// The emulated sign's socket, as far as this needs: takes one connection and keeps its bytes.
class UnixPeer {
public:
    explicit UnixPeer(const std::string& path)
    {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener_, 1) != 0)
            return;
        thread_ = std::thread([this] {
            // At most ten seconds for the library to connect.
            pollfd incoming{listener_, POLLIN, 0};
            const int connection = poll(&incoming, 1, 10000) == 1 ? accept(listener_, nullptr, nullptr) : -1;
            for (;;) {
                pollfd waiting{connection, POLLIN, 0};
                char buffer[4096];
                if (connection < 0 || poll(&waiting, 1, 10000) <= 0)
                    break;
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                received_.append(buffer, static_cast<std::size_t>(n));
            }
            if (connection >= 0)
                close(connection);
        });
    }
    ~UnixPeer()
    {
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(listener_);
    }
    UnixPeer(const UnixPeer&) = delete;
    UnixPeer& operator=(const UnixPeer&) = delete;

    // Everything the connection carried, once the library closed it.
    std::string received()
    {
        if (thread_.joinable())
            thread_.join();
        return received_;
    }

private:
    int listener_ = -1;
    std::thread thread_;
    std::string received_;
};

struct SevenBitCase {
    std::string name;
    Transport transport;
    const char* lineSettings; // null: not given
    std::string message;
    std::string refusal; // empty: the frame goes; else the reason line after "betabriteusb: "
    friend void PrintTo(const SevenBitCase& c, std::ostream* out) { *out << c.name; }
};

class SevenBit : public LineFixture, public testing::WithParamInterface<SevenBitCase> {};

TEST_P(SevenBit, AFrameALineCannotCarryIsRefusedWhole)
{
    const SevenBitCase& c = GetParam();
    if (c.lineSettings)
        setenv("BETABRITE_SIGN_LINE_SETTINGS", c.lineSettings, 1);
    // Before the peers: their threads write these until they are joined.
    ComPortServer telnet;
    std::string received;
    std::optional<PseudoTerminal> line;
    std::optional<TcpPeer> server;
    std::optional<UnixPeer> emulated;
    switch (c.transport) {
    case Transport::serial:
        line.emplace(ttyPath());
        setenv("BETABRITE_SIGN_LINE", line->path().c_str(), 1);
        break;
    case Transport::socket:
        server.emplace([&](int connection) { received = answerTransmissions(connection, [](auto&) { return ""; }); });
        setenv("BETABRITE_SIGN_LINE", server->address().c_str(), 1);
        break;
    case Transport::comPort:
        server.emplace([&](int connection) { telnet.serve(connection); });
        setenv("BETABRITE_SIGN_LINE", ("rfc2217://127.0.0.1:" + std::to_string(server->port())).c_str(), 1);
        break;
    case Transport::emulatedSign:
        emulated.emplace((folder_ / "sign.sock").string());
        setenv("BETABRITE_SIGN_SOCKET", (folder_ / "sign.sock").c_str(), 1);
        break;
    }
    const Bytes frame = frames::text(c.message);
    const Bytes plain = frames::text("PLAIN");
    const std::string expected = (c.refusal.empty() ? asText(frame) : "") + asText(plain);

    StderrCapture output;
    ASSERT_EQ(library_.open(), 1.0f) << output.text();
    EXPECT_EQ(library_.write(frame), c.refusal.empty() ? static_cast<float>(frame.size()) : 0.0f);
    EXPECT_EQ(library_.write(plain), static_cast<float>(plain.size()));
    EXPECT_EQ(library_.close(), 1.0f);
    EXPECT_EQ(output.text(), c.refusal.empty() ? "" : "betabriteusb: " + c.refusal + "\n");
    switch (c.transport) {
    case Transport::serial:
        received = line->read(expected.size());
        break;
    case Transport::socket:
        server->join();
        break;
    case Transport::comPort:
        server->join();
        received = telnet.data;
        break;
    case Transport::emulatedSign:
        received = emulated->received();
        break;
    }
    EXPECT_EQ(received, expected) << "a refused frame must not have gone out, a taken one whole";
}

// The refusal as the library words it: the byte (0xE9, at offset 26 of the text frame for "Caf\xE9"),
// the line's settings, and the 8-bit setting of the same speed to try.
std::string refused(const std::string& settings, const std::string& speed)
{
    return "the frame holds byte 0xE9 at offset 26, which a 7-bit line (" + settings
        + ") cannot carry; nothing sent (set BETABRITE_SIGN_LINE_SETTINGS=" + speed + ",8N1 if the sign accepts it)";
}

INSTANTIATE_TEST_SUITE_P(Transports, SevenBit,
    testing::Values(SevenBitCase{"SerialByDefault", Transport::serial, nullptr, "Caf\xE9", refused("9600,7E1", "9600")},
        SevenBitCase{"SerialSevenOddTwo", Transport::serial, "4800,7O2", "Caf\xE9", refused("4800,7O2", "4800")},
        SevenBitCase{"SerialEightBits", Transport::serial, "9600,8N1", "Caf\xE9", ""},
        SevenBitCase{"SerialDeleteIsSevenBit", Transport::serial, nullptr, "DEL\x7F", ""},
        SevenBitCase{"NetworkByDefault", Transport::socket, nullptr, "Caf\xE9", ""},
        SevenBitCase{"NetworkSetToSevenBits", Transport::socket, "9600,7E1", "Caf\xE9", refused("9600,7E1", "9600")},
        SevenBitCase{"NetworkSetToEightBits", Transport::socket, "19200,8N1", "Caf\xE9", ""},
        SevenBitCase{"ComPortByDefault", Transport::comPort, nullptr, "Caf\xE9", refused("9600,7E1", "9600")},
        SevenBitCase{"ComPortSevenEvenTwo", Transport::comPort, "2400,7E2", "Caf\xE9", refused("2400,7E2", "2400")},
        SevenBitCase{"ComPortEightBits", Transport::comPort, "9600,8N1", "Caf\xE9", ""},
        SevenBitCase{"ComPortDeleteIsSevenBit", Transport::comPort, nullptr, "DEL\x7F", ""},
        SevenBitCase{"EmulatedSign", Transport::emulatedSign, nullptr, "Caf\xE9", ""},
        SevenBitCase{"EmulatedSignWithLineSettings", Transport::emulatedSign, "9600,7E1", "Caf\xE9", ""}),
    [](const auto& info) { return info.param.name; });

} // namespace
