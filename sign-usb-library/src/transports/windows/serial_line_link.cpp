// A sign on a COM port: an RS-232 port or a USB-serial adapter, opened by its Windows name.
#include "transports/serial_line_link.h"

#include "common/reason.h"
#include "transports/windows/system_error.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace betabrite {
namespace {

using Clock = Link::Clock;

DWORD millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

// COM10 and above exist only in the device namespace; the short names are found there too.
std::wstring deviceName(const std::string& name)
{
    std::wstring wide(name.begin(), name.end());
    return name.starts_with("\\\\.\\") ? wide : L"\\\\.\\" + wide;
}

bool portIsGone(DWORD error)
{
    return error == ERROR_DEVICE_REMOVED || error == ERROR_BAD_COMMAND || error == ERROR_GEN_FAILURE
        || error == ERROR_OPERATION_ABORTED || error == ERROR_DEVICE_NOT_CONNECTED;
}

std::string openFailure(const std::string& path, DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return "no serial device at " + path
            + " (is it plugged in? Device Manager lists the ports under \"Ports (COM & LPT)\")";
    // A COM port is opened by one program at a time; Windows says "access denied" to the next.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        return "the serial line " + path + " is in use by another program";
    return "cannot open the serial line " + path + ": " + systemErrorText(error);
}

// Reads wait at most `readMs` for a first byte (0: not at all); a write gives up after `writeMs`.
bool applyTimeouts(HANDLE port, DWORD readMs, DWORD writeMs)
{
    COMMTIMEOUTS timeouts{};
    // MAXDWORD, MAXDWORD, n: return at once with what is there, else with the first byte, else after n ms.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = readMs > 0 ? MAXDWORD : 0;
    timeouts.ReadTotalTimeoutConstant = readMs;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = writeMs;
    if (SetCommTimeouts(port, &timeouts) != 0)
        return true;
    tellReason("cannot set the timeouts of a serial line: " + systemErrorText(GetLastError()));
    return false;
}

// The port's state and timeouts as we found them, put back when we let it go, as the next
// program expects to find them.
struct PortState {
    DCB state{};
    COMMTIMEOUTS timeouts{};
    bool saved = false;
};

PortState savePort(HANDLE port)
{
    PortState found;
    found.state.DCBlength = sizeof found.state;
    found.saved = GetCommState(port, &found.state) && GetCommTimeouts(port, &found.timeouts);
    return found;
}

void releasePort(HANDLE port, PortState found)
{
    if (found.saved) {
        SetCommState(port, &found.state);
        SetCommTimeouts(port, &found.timeouts);
    }
    CloseHandle(port);
}

// The open port and its state as found, where a process ending without closing the link finds
// them; the end of the process closes the handle, which frees the port for the next program.
struct ReachablePort {
    std::atomic<bool> claimed{false}; // by the first link; the library holds one at a time
    std::atomic<bool> held{false};
    HANDLE port = INVALID_HANDLE_VALUE;
    PortState found;
};

ReachablePort reachable;

class ComPortLink final : public Link {
public:
    ComPortLink(HANDLE port, const PortState& found, std::string path, const Settings& settings)
        : port_(port), found_(found), path_(std::move(path)), timeoutMs_(settings.timeoutMs),
          line_(settings.lineSettings)
    {
        if (!reachable.claimed.exchange(true)) {
            reachable.port = port;
            reachable.found = found;
            reachable_ = true;
            reachable.held.store(true);
        }
    }
    ~ComPortLink() override
    {
        if (reachable_) {
            reachable.held.store(false);
            reachable.claimed.store(false);
        }
        // Only what came in unread is dropped: a write that did not go out whole dropped its rest
        // already (so closing cannot wait on it), and on a port whose far end is a program (a
        // pseudo-terminal under Wine, a virtual null-modem) a purge of the output would throw
        // away what that program has not read yet.
        PurgeComm(port_, PURGE_RXABORT | PURGE_RXCLEAR);
        releasePort(port_, found_);
    }

    std::size_t write(const unsigned char* bytes, std::size_t length) override;
    bool answersReads() const override { return true; }
    Heard readSome(std::string& into, Clock::time_point deadline) override;
    void discardInput() override;

private:
    bool drained(Clock::time_point deadline, std::size_t length);
    bool setTimeouts(DWORD readMs);
    std::string lost(const std::string& how) const
    {
        return "the serial device " + path_ + " is gone (unplugged?) " + how;
    }

    HANDLE port_;
    PortState found_;
    std::string path_; // as shown in reason lines
    unsigned timeoutMs_;
    LineSettings line_;
    bool reachable_ = false; // noted for giveBackSerialLineAtOnce
};

bool ComPortLink::setTimeouts(DWORD readMs) { return applyTimeouts(port_, readMs, timeoutMs_); }

std::size_t ComPortLink::write(const unsigned char* bytes, std::size_t length)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    std::size_t sent = 0;
    // One WriteFile waits at most the write timeout; a frame larger than a DWORD goes in pieces.
    while (sent < length && Clock::now() < deadline) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(length - sent, 1U << 30));
        // A later piece may wait only what is left of the write's time (0 would mean for ever: at least 1 ms).
        if (sent > 0 && !applyTimeouts(port_, 0, std::max<DWORD>(millisecondsLeft(deadline), 1)))
            return 0;
        DWORD written = 0;
        if (!WriteFile(port_, bytes + sent, piece, &written, nullptr)) {
            const DWORD error = GetLastError();
            const std::string count = inParentheses(bytesSent(sent + written, length));
            tellReason(portIsGone(error)
                    ? lost(count)
                    : "cannot write to the serial line " + path_ + " " + count + ": " + systemErrorText(error));
            PurgeComm(port_, PURGE_TXABORT | PURGE_TXCLEAR);
            return 0;
        }
        sent += written;
        if (written < piece)
            break; // the write timeout passed
    }
    if (sent < length) {
        tellReason("the serial line " + path_ + " did not take the data within " + std::to_string(timeoutMs_) + " ms ("
            + bytesSent(sent, length) + ")");
        PurgeComm(port_, PURGE_TXABORT | PURGE_TXCLEAR);
        return 0;
    }
    return drained(deadline, length) ? length : 0;
}

// Waits, within the write's deadline, until the bytes have left the port, not just our hands.
bool ComPortLink::drained(Clock::time_point deadline, std::size_t length)
{
    const auto perByte = std::chrono::microseconds(1000000LL * line_.bitsPerCharacter() / line_.baud);
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(port_, &errors, &status)) {
            tellReason(lost("while sending (" + bytesSent(length, length) + " to the port, not confirmed out)"));
            return false;
        }
        if (status.cbOutQue == 0)
            break;
        if (Clock::now() >= deadline) {
            tellReason("the serial line " + path_ + " did not finish sending within " + std::to_string(timeoutMs_)
                + " ms (" + std::to_string(status.cbOutQue) + " of " + std::to_string(length)
                + " bytes still queued, dropped)");
            PurgeComm(port_, PURGE_TXABORT | PURGE_TXCLEAR);
            return false;
        }
        const auto wait = std::min<Clock::duration>(perByte * status.cbOutQue, deadline - Clock::now());
        std::this_thread::sleep_for(std::max<Clock::duration>(wait, std::chrono::milliseconds(1)));
    }
    return true;
}

Link::Heard ComPortLink::readSome(std::string& into, Clock::time_point deadline)
{
    for (;;) {
        const DWORD left = millisecondsLeft(deadline);
        char buffer[4096];
        DWORD got = 0;
        if (!setTimeouts(left))
            return Heard::failed;
        if (!ReadFile(port_, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = GetLastError();
            tellReason(portIsGone(error) ? lost("while waiting for its answer")
                                         : "cannot read from the serial line " + path_ + ": " + systemErrorText(error));
            return Heard::failed;
        }
        if (got > 0) {
            into.append(buffer, got);
            return Heard::data;
        }
        if (left == 0 || Clock::now() >= deadline)
            return Heard::nothing;
    }
}

void ComPortLink::discardInput()
{
    PurgeComm(port_, PURGE_RXCLEAR);
    if (!setTimeouts(0))
        return;
    // Bounded, so a peer that never stops talking cannot keep us here.
    for (int round = 0; round < 64; ++round) {
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(port_, buffer, sizeof buffer, &got, nullptr) || got == 0)
            return;
    }
}

// Raw bytes with the chosen settings, no flow control, DTR and RTS low; false (told) when the port refuses.
bool setUpPort(HANDLE port, const std::string& path, const LineSettings& line)
{
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(port, &state)) {
        tellReason(path + " is not a serial line (" + systemErrorText(GetLastError()) + ")");
        return false;
    }
    state.BaudRate = line.baud;
    state.ByteSize = static_cast<BYTE>(line.dataBits);
    state.Parity = line.parity == 'E' ? EVENPARITY : line.parity == 'O' ? ODDPARITY : NOPARITY;
    state.StopBits = line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    state.fBinary = TRUE;
    state.fParity = line.parity != 'N';
    state.fOutxCtsFlow = FALSE;
    state.fOutxDsrFlow = FALSE;
    // Some adapters reset the sign on DTR: both modem lines stay low.
    state.fDtrControl = DTR_CONTROL_DISABLE;
    state.fRtsControl = RTS_CONTROL_DISABLE;
    state.fDsrSensitivity = FALSE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fErrorChar = FALSE;
    state.fNull = FALSE;
    // Unused with flow control off, yet a port refuses a state whose XON and XOFF are alike.
    state.XonChar = 0x11;
    state.XoffChar = 0x13;
    state.fAbortOnError = FALSE;
    DCB taken{};
    taken.DCBlength = sizeof taken;
    if (!SetCommState(port, &state) || !GetCommState(port, &taken)) {
        tellReason(
            "cannot set the serial line " + path + " to " + line.text() + ": " + systemErrorText(GetLastError()));
        return false;
    }
    if (taken.BaudRate != line.baud) {
        tellReason("the serial line " + path + " does not take " + std::to_string(line.baud) + " baud");
        return false;
    }
    PurgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR);
    return true;
}

} // namespace

std::unique_ptr<Link> openSerialLine(const Settings& settings)
{
    const std::string& path = settings.line->text;
    // No sharing: a second program that opens the port is refused while we hold it.
    HANDLE port = CreateFileW(deviceName(settings.line->path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        tellReason(openFailure(path, GetLastError()));
        return nullptr;
    }
    if (GetFileType(port) != FILE_TYPE_CHAR) {
        tellReason(path + " is not a serial line (not a character device)");
        CloseHandle(port);
        return nullptr;
    }
    const PortState found = savePort(port);
    if (!setUpPort(port, path, settings.lineSettings) || !applyTimeouts(port, 0, settings.timeoutMs)) {
        releasePort(port, found);
        return nullptr;
    }
    return std::make_unique<ComPortLink>(port, found, path, settings);
}

bool giveBackSerialLineAtOnce() noexcept
{
    if (!reachable.held.exchange(false))
        return false;
    if (reachable.found.saved) {
        SetCommState(reachable.port, &reachable.found.state);
        SetCommTimeouts(reachable.port, &reachable.found.timeouts);
    }
    return true;
}

} // namespace betabrite
