#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "faces/com_port_state.h"
#include "faces/line_pace.h"
#include "faces/serial_line.h"
#include "faces/telnet_options.h"
#include "faces/telnet_reader.h"

namespace signemu {

// One client of the TCP face in RFC 2217 mode, served as a serial device
// server serves it: Telnet both ways, its options and COM-port commands
// answered at once, its data handed on no faster than the line it set carries
// it, and the sign's answers sent back at that pace with every 0xFF doubled.
// Like a server, it reads a buffer's worth and reads again once the line has
// carried that: the client's Telnet never waits for the line, and what waits
// is bounded by one read. The line
// the client set is compared with the sign's as its data arrives, and a change
// is logged, as the serial face does. Bytes in, bytes out: no system calls.
class ComPortLink final : private TelnetReader::Commands {
public:
    using Clock = std::chrono::steady_clock;
    using Log = std::function<void(const std::string&)>;

    // `signLine`: how the sign is set, and how the port starts; its `paced` says whether to pace.
    ComPortLink(const SerialLine& signLine, Log log);

    // The most bytes to read from the client at once: what a serial server buffers.
    std::size_t readAllowance() const;
    // More may be read from the client: its data read so far has gone down the line.
    bool wantsInput() const { return dataWaiting() == 0; }
    // Takes what the client sent: the answers to its negotiation and commands,
    // ready for the wire, are appended to `replies`; its data waits for the line.
    void fromClient(std::string_view bytes, std::string& replies);
    // Data waits and the line may carry more of it now.
    bool dataDue(Clock::time_point now) const { return dataWaiting() > 0 && pace_.inFree(now); }
    // Appends to `data` what the line carries to the sign in this turn.
    void takeDueData(std::string& data);

    // Queues the sign's answers for the client; false (nothing queued) when more
    // would wait than `outgoingLimit`.
    bool queueAnswers(std::string_view bytes);
    // Answers wait and the line may carry them now.
    bool answersDue(Clock::time_point now) const;
    // Appends to `wire` the answers the line carries in this turn, as Telnet carries them.
    void releaseAnswers(std::string& wire);
    // Milliseconds until the line is free for what waits, at most `longest`.
    int msUntilFree(int longest) const;
    // The client's data or the sign's answers still wait for the line.
    bool holdsAnything() const { return dataWaiting() > 0 || answersWaiting() > 0; }

    const ComPortLine& line() const { return port_.line(); }

private:
    void option(unsigned char verb, unsigned char option) override;
    void subnegotiation(std::string_view bytes, bool cut) override;
    bool binaryFromPeer() const override;
    void compareWithSign();
    std::size_t answersWaiting() const { return answers_.size() - answersSent_; }
    std::size_t dataWaiting() const { return data_.size() - dataTaken_; }

    SerialLine sign_;
    Log log_;
    TelnetReader reader_;
    TelnetOptions options_;
    ComPortState port_;
    LinePace pace_;
    ComPortLine reported_;           // the client's line as last compared
    std::string* replies_ = nullptr; // while fromClient() runs
    std::string data_;               // the client's data, not yet down the line
    std::size_t dataTaken_ = 0;
    std::string answers_; // the sign's answers, not yet on the wire
    std::size_t answersSent_ = 0;
};

} // namespace signemu
