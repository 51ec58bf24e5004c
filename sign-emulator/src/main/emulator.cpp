#include "main/emulator.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_escape.h"
#include "faces/senders.h"
#include "faces/serial_sender.h"
#include "faces/socket_listener.h"
#include "faces/tcp_listener.h"
#include "main/event_log.h"
#include "main/stop_signals.h"
#include "outputs/live_window.h"
#include "outputs/output_files.h"
#include "outputs/terminal_face.h"
#include "wire/busy_sign.h"
#include "wire/frame_decoder.h"

namespace signemu {
namespace {

// The sign's clock starts at the host's local time.
long long localUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

} // namespace

std::optional<std::string> socketPath(const Options& options, std::string& error)
{
    std::string path = options.socketPath;
    if (path.empty()) {
        const auto chosen = defaultSocketPath(error);
        if (!chosen)
            return std::nullopt;
        path = *chosen;
    }
    if (path.front() != '/') {
        std::error_code ignored;
        path = std::filesystem::absolute(path, ignored).string();
    }
    return path;
}

namespace {

class Emulator {
public:
    explicit Emulator(const Options& options);
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;
    ~Emulator() { setLogSink({}); }

    // Window, socket and serial face, then the lines that say where to connect.
    bool start(const std::string& path, std::string& error);
    // Serves until asked to stop; false when it cannot go on.
    bool serve();
    void stop();

private:
    // One sleep in poll() and whatever woke it; false to stop.
    bool turn(bool& failed);
    // The terminal face, its log under it; what to log when there is none.
    std::string openTerminal();
    bool tendFaces();
    const char* faceName() const { return window_ ? "window open" : terminal_ ? "terminal face" : "headless"; }
    int timeoutMs() const;
    void serveSerial(short events);
    // The output files mirror the sign: rewritten once after whatever turn
    // completed a frame, however many did.
    void writeOutputs() { writeOutputFiles(options_.outputs, memory_, logLine); }
    void writeOutputsIfTouched();

    // The listener first, then the window's connection, the terminal, each sender, the TCP listener, the
    // serial face last.
    static constexpr std::size_t listenerEntry = 0;
    static constexpr std::size_t windowEntry = 1;
    static constexpr std::size_t terminalEntry = 2;
    static constexpr std::size_t firstSender = 3;
    bool startTcp(std::string& error);

    const Options& options_;
    SignMemory memory_ = SignMemory::powerOn();
    std::optional<LiveWindow> window_;
    std::optional<TerminalFace> terminal_;
    SocketListener listener_;
    std::optional<TcpListener> tcp_;
    std::size_t tcpEntry_ = 0;
    std::unique_ptr<SerialSender> serial_;
    // A real sign is busy after a memory configuration whoever sent it.
    BusySign busySign_;
    Senders senders_;
    bool outputsTouched_ = false;
    std::vector<pollfd> watched_;
};

Emulator::Emulator(const Options& options)
    : options_(options), busySign_(std::chrono::milliseconds(options.busyAfterConfigMs), logLine),
      senders_(memory_, busySign_, options.address, std::chrono::milliseconds(options.packetTimeoutMs), logLine,
          [this] { outputsTouched_ = true; })
{
    memory_.clock.offsetSeconds = localUtcOffset();
    memory_.poolBytes = options.memoryPoolBytes;
    memory_.model = options.model;
}

bool Emulator::start(const std::string& path, std::string& error)
{
    std::string noWindow;
    if (options_.terminal)
        noWindow = openTerminal();
    else if (!options_.headless) {
        window_.emplace();
        std::string why;
        if (!window_->open(why)) {
            // Asked for a window where none can be shown (ssh, a script, a
            // container): the sign is still useful without one.
            window_.reset();
            noWindow = "no window (" + escapeBytes(why) + "): running headless";
        }
    }
    if (!listener_.listenOn(path, error))
        return false;
    if (!options_.serialPath.empty()) {
        serial_ = std::make_unique<SerialSender>(memory_, busySign_, options_.address,
            std::chrono::milliseconds(options_.packetTimeoutMs), options_.serialLine, logLine);
        if (!serial_->open(options_.serialPath, error))
            return false;
    }
    if (!startTcp(error))
        return false;
    // The first line says where to connect, so a script can pick it up.
    logLine("BETABRITE_SIGN_SOCKET=" + escapeBytes(path));
    if (!noWindow.empty())
        logLine(noWindow);
    logLine(std::string("sign-emulator ready: type code ") + ownTypeCode + ", " + faceName());
    if (serial_) {
        logLine("serial port: " + escapeBytes(options_.serialPath) + " -> " + escapeBytes(serial_->devicePath()) + ", "
            + options_.serialLine.text() + (options_.serialLine.paced ? ", paced" : ", not paced"));
    }
    if (tcp_ && options_.rfc2217) {
        logLine("tcp port: " + tcp_->boundAddress() + ", rfc2217, " + options_.serialLine.text()
            + (options_.serialLine.paced ? ", paced" : ", not paced"));
    } else if (tcp_) {
        logLine("tcp port: " + tcp_->boundAddress());
    }
    // Warnings come after the socket's line too: scripts read the first line for the path.
    if (tcp_ && !tcp_->loopbackOnly())
        logLine("warning: listening on " + tcp_->boundAddress() + ": anyone who can reach it may write to this sign");
    // The ready lines go out before the first output files, which a long
    // strip or animation makes slow to write.
    flushLog();
    writeOutputs();
    return true;
}

bool Emulator::startTcp(std::string& error)
{
    if (!options_.tcp)
        return true;
    tcp_.emplace();
    return tcp_->listenOn(*options_.tcp, error);
}

bool Emulator::serve()
{
    bool failed = false;
    while (!stopRequested()) {
        if (options_.exitAfter != 0 && senders_.ended() >= options_.exitAfter)
            break;
        if (!turn(failed))
            break;
    }
    return !failed;
}

bool Emulator::turn(bool& failed)
{
    watched_.clear();
    // The listener is always watched: a new sender may take a stale one's place.
    watched_.push_back(pollfd{listener_.fd(), POLLIN, 0});
    watched_.push_back(pollfd{window_ ? window_->eventDescriptor() : -1, POLLIN, 0});
    watched_.push_back(pollfd{
        terminal_ ? terminal_->fd() : -1, static_cast<short>(terminal_ && terminal_->wantsToWrite() ? POLLOUT : 0), 0});
    senders_.watch(watched_);
    tcpEntry_ = watched_.size();
    if (tcp_)
        watched_.push_back(pollfd{tcp_->fd(), POLLIN, 0});
    if (serial_)
        watched_.push_back(pollfd{serial_->fd(), serial_->events(), 0});
    flushLog();
    const int ready = ::poll(watched_.data(), watched_.size(), timeoutMs());
    if (ready < 0 && errno != EINTR) {
        logLine(std::string("error: poll failed: ") + std::strerror(errno));
        failed = true;
        return false;
    }
    if (ready > 0 && serial_)
        serveSerial(watched_.back().revents);
    if (ready > 0)
        senders_.serve(&watched_[firstSender]);
    senders_.deliverPaced();
    senders_.checkPauses();
    if (serial_)
        serial_->checkPause();
    if (ready > 0 && (watched_[listenerEntry].revents & POLLIN) != 0)
        senders_.acceptFrom(listener_);
    if (ready > 0 && tcp_ && (watched_[tcpEntry_].revents & POLLIN) != 0)
        senders_.acceptFrom(*tcp_, options_.rfc2217 ? std::optional(options_.serialLine) : std::nullopt);
    writeOutputsIfTouched();
    return tendFaces();
}

bool Emulator::tendFaces()
{
    if (window_)
        window_->follow(memory_);
    if (window_ && !window_->tend(memory_, (watched_[windowEntry].revents & POLLIN) != 0)) {
        logLine("window closed");
        return false;
    }
    if (terminal_)
        terminal_->follow(memory_);
    if (terminal_ && !terminal_->tend(memory_, (watched_[terminalEntry].revents & (POLLHUP | POLLERR)) != 0)) {
        setLogSink({});
        logLine("terminal closed");
        return false;
    }
    return true;
}

std::string Emulator::openTerminal()
{
    terminal_.emplace();
    std::string why;
    if (!terminal_->open(std::getenv("COLORTERM"), std::getenv("TERM"), why)) {
        terminal_.reset();
        return "no terminal face (" + escapeBytes(why) + "): running headless";
    }
    if (terminal_->takesLog())
        setLogSink([this](const std::string& line) { terminal_->addLogLine(line); });
    return "";
}

int Emulator::timeoutMs() const
{
    int timeout = senders_.msToNextPause(1000);
    if (serial_)
        timeout = serial_->msToNextPause(timeout);
    if (terminal_)
        timeout = terminal_->timeoutMs(timeout);
    return window_ ? std::min(timeout, window_->timeoutMs(1000)) : timeout;
}

void Emulator::serveSerial(short events)
{
    if (events != 0 && serial_->serve(events))
        outputsTouched_ = true;
}

void Emulator::writeOutputsIfTouched()
{
    if (!outputsTouched_)
        return;
    outputsTouched_ = false;
    writeOutputs();
}

void Emulator::stop()
{
    senders_.closeAll();
    writeOutputsIfTouched();
    // The last line on the user's own screen, once the face has given it back.
    setLogSink({});
    terminal_.reset();
    logLine("sign-emulator stopped");
    flushLog();
}

} // namespace

namespace {

int serveUntilStopped(const Options& options, const std::string& path)
{
    std::string error;
    Emulator emulator(options);
    if (!emulator.start(path, error)) {
        std::fprintf(stderr, "sign-emulator: %s\n", escapeBytes(error).c_str());
        return exitFailure;
    }
    if (!emulator.serve()) {
        flushLog();
        return exitFailure;
    }
    emulator.stop();
    return exitOk;
}

} // namespace

int runEmulator(const Options& options)
{
    std::string error;
    const auto path = socketPath(options, error);
    if (!path) {
        std::fprintf(stderr, "sign-emulator: %s\n", escapeBytes(error).c_str());
        return exitFailure;
    }
    installStopSignals();
    startLog();
    // The emulator is gone here: its socket removed, the terminal given back.
    const int status = serveUntilStopped(options, *path);
    releaseStopSignals();
    return status;
}

} // namespace signemu
