#include "faces/com_port_state.h"

#include "common/byte_escape.h"

namespace signemu {
namespace {

// The client's commands (RFC 2217); the server answers each with its number + 100.
constexpr unsigned char signature = 0, setBaudRate = 1, setDataSize = 2, setParity = 3, setStopSize = 4,
                        setControlLines = 5, flowControlSuspend = 8, flowControlResume = 9, setLineStateMask = 10,
                        setModemStateMask = 11, purgeData = 12;
constexpr unsigned char answerOffset = 100;

// The speeds a serial port offers; another is answered with the one kept.
constexpr unsigned slowestBaud = 50;
constexpr unsigned fastestBaud = 4000000;

constexpr char parityLetters[] = "NOEMS"; // codes 1 to 5
const char* const parityNames[] = {"none", "odd", "even", "mark", "space"};

constexpr char signatureText[] = "sign-emulator (marqueon)";

unsigned char byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

unsigned char parityCode(char letter)
{
    for (unsigned char code = 0; code < 5; ++code) {
        if (parityLetters[code] == letter)
            return static_cast<unsigned char>(code + 1);
    }
    return 1;
}

// Stop bits in halves to the command's code: 1 one, 2 two, 3 one and a half.
unsigned char stopCode(unsigned halves) { return static_cast<unsigned char>(halves == 3 ? 3 : halves / 2); }

std::string stopText(unsigned halves) { return halves == 3 ? "1.5" : std::to_string(halves / 2); }

std::string taken(const std::string& what) { return "rfc2217: the client set the " + what; }

std::string refused(const std::string& what, unsigned asked, const std::string& kept)
{
    return "rfc2217: the client asked for " + what + " " + std::to_string(asked)
        + ", which a serial port does not have; kept " + kept;
}

void answer(ComPortState::Outcome& outcome, unsigned char command, std::string value)
{
    outcome.answerCommand = static_cast<unsigned char>(command + answerOffset);
    outcome.answerValue = std::move(value);
}

} // namespace

std::string ComPortLine::text() const
{
    return std::to_string(baud) + "," + std::to_string(dataSize) + parity + stopText(stopHalves);
}

std::chrono::nanoseconds ComPortLine::characterTime() const
{
    const unsigned halfBits = 2 * (1 + dataSize + (parity == 'N' ? 0 : 1)) + stopHalves;
    return std::chrono::nanoseconds(1000000000LL * halfBits / (2LL * baud));
}

bool ComPortLine::sameAs(const SerialLine& line) const { return *this == comPortLineOf(line); }

ComPortLine comPortLineOf(const SerialLine& line) { return {line.baud, line.dataBits, line.parity, 2 * line.stopBits}; }

ComPortState::Outcome ComPortState::take(std::string_view command)
{
    Outcome outcome;
    if (command.empty())
        return outcome;
    const unsigned char code = byteAt(command, 0);
    const std::string_view value = command.substr(1);
    const bool oneByte = value.size() == 1;
    if (code == signature && value.empty())
        answer(outcome, code, signatureText);
    else if (code == signature)
        outcome.note = "rfc2217: the client signs as \"" + escapeBytes(value) + "\"";
    else if (code == setBaudRate)
        setBaud(value, outcome);
    else if ((code == setDataSize || code == setParity || code == setStopSize) && oneByte)
        setSmallValue(code, byteAt(value, 0), outcome);
    else if (code == setControlLines && oneByte)
        setControl(byteAt(value, 0), outcome);
    else if (code == flowControlSuspend || code == flowControlResume)
        suspended_ = code == flowControlSuspend;
    else if ((code == setLineStateMask || code == setModemStateMask) && oneByte)
        answer(outcome, code, std::string(value)); // nothing here ever changes to notify of
    else if (code == purgeData && oneByte && byteAt(value, 0) >= 1 && byteAt(value, 0) <= 3) {
        // 1: what waits to go to the client, 2: what waits to go down the line (nothing here), 3: both.
        outcome.purgeAnswers = byteAt(value, 0) != 2;
        answer(outcome, code, std::string(value));
    }
    // Anything else (a notification, which is the server's to send, a malformed or
    // unknown command) is left unanswered, as RFC 2217 leaves it.
    return outcome;
}

void ComPortState::setBaud(std::string_view value, Outcome& outcome)
{
    if (value.size() != 4)
        return;
    const unsigned asked = (unsigned{byteAt(value, 0)} << 24) | (unsigned{byteAt(value, 1)} << 16)
        | (unsigned{byteAt(value, 2)} << 8) | byteAt(value, 3);
    if (asked >= slowestBaud && asked <= fastestBaud) {
        line_.baud = asked;
        outcome.note = taken("speed to " + std::to_string(asked) + " baud");
    } else if (asked != 0) {
        outcome.note = refused("the speed", asked, std::to_string(line_.baud) + " baud");
    }
    const unsigned baud = line_.baud;
    answer(outcome, setBaudRate,
        std::string{static_cast<char>(baud >> 24), static_cast<char>(baud >> 16), static_cast<char>(baud >> 8),
            static_cast<char>(baud)});
}

// Data size, parity and stop size: one byte each, 0 asking for the current value.
void ComPortState::setSmallValue(unsigned char command, unsigned char value, Outcome& outcome)
{
    if (command == setDataSize) {
        if (value >= 5 && value <= 8) {
            line_.dataSize = value;
            outcome.note = taken("data size to " + std::to_string(value) + " bits");
        } else if (value != 0) {
            outcome.note = refused("the data size", value, std::to_string(line_.dataSize) + " bits");
        }
        return answer(outcome, command, std::string(1, static_cast<char>(line_.dataSize)));
    }
    if (command == setParity) {
        if (value >= 1 && value <= 5) {
            line_.parity = parityLetters[value - 1];
            outcome.note = taken(std::string("parity to ") + parityNames[value - 1]);
        } else if (value != 0) {
            outcome.note = refused("the parity", value, parityNames[parityCode(line_.parity) - 1]);
        }
        return answer(outcome, command, std::string(1, static_cast<char>(parityCode(line_.parity))));
    }
    if (value >= 1 && value <= 3) {
        line_.stopHalves = value == 3 ? 3 : 2u * value;
        outcome.note = taken("stop size to " + stopText(line_.stopHalves) + " stop bit(s)");
    } else if (value != 0) {
        outcome.note = refused("the stop size", value, stopText(line_.stopHalves) + " stop bit(s)");
    }
    answer(outcome, command, std::string(1, static_cast<char>(stopCode(line_.stopHalves))));
}

// Flow control, BREAK, DTR and RTS: there are no wires, but the server keeps
// what the client set and tells it so. A request (0, 4, 7, 10, 13) is answered
// with the state held; unknown values are left unanswered.
void ComPortState::setControl(unsigned char value, Outcome& outcome)
{
    unsigned char* held = nullptr;
    if (value <= 3 || value == 17 || value == 19)
        held = &outboundFlow_;
    else if (value <= 6)
        held = &breakState_;
    else if (value <= 9)
        held = &dtr_;
    else if (value <= 12)
        held = &rts_;
    else if (value <= 16 || value == 18)
        held = &inboundFlow_;
    else
        return;
    const bool request = value == 0 || value == 4 || value == 7 || value == 10 || value == 13;
    if (!request)
        *held = value;
    answer(outcome, setControlLines, std::string(1, static_cast<char>(*held)));
}

} // namespace signemu
