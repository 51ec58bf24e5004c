// sign-emulator: the sign's side of the wire, for people and tests without the hardware.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "busy_sign.h"
#include "byte_escape.h"
#include "connection.h"
#include "frame_decoder.h"
#include "led_image.h"
#include "led_matrix.h"
#include "options.h"
#include "png_writer.h"
#include "sdl_display.h"
#include "serial_face.h"
#include "sign_memory.h"
#include "sign_show.h"
#include "socket_listener.h"
#include "standard_streams.h"
#include "state_json.h"

namespace {

using signemu::Options;
using Clock = std::chrono::steady_clock;

// A connection that says nothing for this long is dropped, so one stuck
// sender cannot keep the sign from everyone else.
constexpr auto idleLimit = std::chrono::seconds(60);
constexpr int frameIntervalMs = 33;

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: poll() must wake up and let the loop end
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// Lines are flushed before the loop sleeps and before it ends (flushLog), so
// whoever reads the log sees each one as soon as its bytes are dealt with,
// while a fast sender's frames cost one write per read, not one per line.
void logLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void flushLog() { std::fflush(stdout); }

void writeOutputs(const Options& options, const signemu::SignMemory& memory)
{
    std::string error;
    if (!options.stateJsonPath.empty() && !signemu::writeStateJson(options.stateJsonPath, memory, error)) {
        logLine("error: " + error);
    }
    if (!options.snapshotPath.empty()) {
        const signemu::LedFrame frame
            = signemu::showAt(memory, 0, std::time(nullptr), signemu::Animation::firstFrameHeld).frame;
        if (!signemu::writePng(options.snapshotPath, signemu::drawLeds(frame), error))
            logLine("error: " + error);
    }
    if (!options.stripPath.empty()) {
        // The display from the moment it starts over, frame under frame.
        signemu::Image strip;
        const std::time_t now = std::time(nullptr);
        for (unsigned long i = 0; i < options.stripFrames; ++i) {
            const long at = static_cast<long>(i * options.stripStepMs);
            const signemu::Image picture = signemu::drawLeds(signemu::showAt(memory, at, now).frame);
            strip.width = picture.width;
            strip.height += picture.height;
            strip.rgb.insert(strip.rgb.end(), picture.rgb.begin(), picture.rgb.end());
        }
        if (!signemu::writePng(options.stripPath, strip, error))
            logLine("error: " + error);
    }
}

// Replies to reads go back whole; a peer that stopped reading loses them.
void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            logLine(std::string("reply not delivered: ") + std::strerror(errno));
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The sign's clock starts at the host's local time.
long long localUtcOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

// How many senders are served at once; more wait in the listen queue.
constexpr std::size_t maxConnections = 32;

int run(const Options& options)
{
    std::string error;
    std::string path = options.socketPath;
    if (path.empty()) {
        const auto chosen = signemu::defaultSocketPath(error);
        if (!chosen) {
            std::fprintf(stderr, "sign-emulator: %s\n", signemu::escapeBytes(error).c_str());
            return signemu::exitFailure;
        }
        path = *chosen;
    }
    // The printed path is handed to programs that may run in another folder.
    if (!path.empty() && path.front() != '/') {
        std::error_code ignored;
        path = std::filesystem::absolute(path, ignored).string();
    }

    installSignalHandlers();
    // Room for a whole read's worth of log lines between two flushes.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::optional<signemu::SdlDisplay> display;
    if (!options.headless) {
        display.emplace();
        const signemu::Image blank = signemu::drawLeds(signemu::LedFrame{});
        if (!display->open(blank.width, blank.height, error)) {
            std::fprintf(stderr, "sign-emulator: %s\n", error.c_str());
            return signemu::exitFailure;
        }
        display->show(blank);
    }

    // After the window, so a run that cannot show anything leaves no socket behind.
    signemu::SocketListener listener;
    if (!listener.listenOn(path, error)) {
        std::fprintf(stderr, "sign-emulator: %s\n", signemu::escapeBytes(error).c_str());
        return signemu::exitFailure;
    }

    signemu::SignMemory memory = signemu::SignMemory::powerOn();
    memory.clock.offsetSeconds = localUtcOffset();

    // The serial face: one endless line into the same memory, with its own decoder.
    signemu::SerialFace serial;
    std::unique_ptr<signemu::FrameDecoder> serialDecoder;
    if (!options.serialPath.empty()) {
        if (!serial.open(options.serialPath, error)) {
            std::fprintf(stderr, "sign-emulator: %s\n", signemu::escapeBytes(error).c_str());
            return signemu::exitFailure;
        }
        serialDecoder = std::make_unique<signemu::FrameDecoder>(memory, logLine, options.address);
        serialDecoder->setReply([fd = serial.fd()](std::string_view reply) { writeAll(fd, reply); });
    }
    // The first line says where to connect, so a script can pick it up.
    logLine("BETABRITE_SIGN_SOCKET=" + signemu::escapeBytes(path));
    logLine(std::string("sign-emulator ready: type code ") + signemu::ownTypeCode + ", "
        + (display ? "window open" : "headless"));
    if (serialDecoder) {
        logLine("serial port: " + signemu::escapeBytes(options.serialPath) + " -> "
            + signemu::escapeBytes(serial.devicePath()));
    }
    writeOutputs(options, memory);

    // A real sign is busy after a memory configuration whoever sent it.
    signemu::BusySign busySign(std::chrono::milliseconds(options.busyAfterConfigMs), logLine);
    // Every sender is served at once, each through its own decoder; a command
    // changes the sign when it is complete, so commands apply in the order
    // they complete and a slow sender holds up nobody.
    struct Served {
        std::unique_ptr<signemu::Connection> connection;
        unsigned long framesSeen = 0;
    };
    std::vector<Served> served;
    unsigned long connectionsEnded = 0;
    auto shownSince = Clock::now();
    unsigned long epochSeen = memory.displayEpoch;
    unsigned long changesSeen = memory.changes;
    // The picture on the window: redrawn only when the sign's memory changed,
    // the page's picture moves on, or the window was uncovered, and never more
    // often than the frame rate, so a streaming sender is not slowed by drawing.
    bool pictureStale = true;
    Clock::time_point lastDrawn{};
    long nextChange = -1; // ms after shownSince; -1 while the picture holds still

    const auto endConnection = [&](std::size_t index, const std::string& why) {
        served[index].connection->decoder().endOfStream();
        served.erase(served.begin() + static_cast<std::ptrdiff_t>(index));
        logLine(why);
        writeOutputs(options, memory);
        ++connectionsEnded;
    };

    const auto msUntil = [](Clock::time_point when) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 1000));
    };
    const auto drawNow = [&] {
        const auto now = Clock::now();
        const long elapsed
            = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - shownSince).count());
        const signemu::TimedFrame shown = signemu::showAt(memory, elapsed, std::time(nullptr));
        nextChange = shown.nextChangeMs < 0 ? -1 : elapsed + shown.nextChangeMs;
        display->showLeds(shown.frame);
        lastDrawn = now;
        pictureStale = false;
    };

    // The listener first, then the window's connection, then each sender.
    constexpr std::size_t firstConnection = 2;
    std::vector<pollfd> watched;
    while (!stopRequested) {
        if (options.exitAfter != 0 && connectionsEnded >= options.exitAfter)
            break;
        int timeout = 1000;
        if (display) {
            const auto frameDue = lastDrawn + std::chrono::milliseconds(frameIntervalMs);
            if (pictureStale)
                timeout = msUntil(frameDue);
            else if (nextChange >= 0)
                timeout = msUntil(std::max(frameDue, shownSince + std::chrono::milliseconds(nextChange)));
            if (display->eventDescriptor() < 0)
                timeout = std::min(timeout, frameIntervalMs);
        }
        watched.clear();
        const bool roomForMore = served.size() < maxConnections;
        watched.push_back(pollfd{listener.fd(), static_cast<short>(roomForMore ? POLLIN : 0), 0});
        watched.push_back(pollfd{display ? display->eventDescriptor() : -1, POLLIN, 0});
        for (const auto& each : served) {
            const short events = POLLIN | (each.connection->wantsToWrite() ? POLLOUT : 0);
            watched.push_back(pollfd{each.connection->fd(), events, 0});
        }
        // The serial face, if any, last.
        if (serialDecoder)
            watched.push_back(pollfd{serial.fd(), POLLIN, 0});
        const std::size_t serialIndex = watched.size() - 1;
        flushLog();
        const int ready = ::poll(watched.data(), watched.size(), timeout);
        if (ready > 0 && serialDecoder && (watched[serialIndex].revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t count = ::read(serial.fd(), buffer, sizeof buffer);
            if (count > 0) {
                const unsigned long framesBefore = serialDecoder->framesCompleted();
                serialDecoder->feed(std::string_view(buffer, static_cast<std::size_t>(count)));
                if (serialDecoder->framesCompleted() != framesBefore)
                    writeOutputs(options, memory);
            }
        }
        if (ready < 0 && errno != EINTR) {
            logLine(std::string("error: poll failed: ") + std::strerror(errno));
            return signemu::exitFailure;
        }

        // Walk backwards so ending a connection does not shift those still to visit.
        for (std::size_t index = served.size(); ready > 0 && index-- > 0;) {
            const short events = watched[index + firstConnection].revents;
            if (events == 0)
                continue;
            auto& each = served[index];
            if ((events & POLLOUT) != 0 && !each.connection->flush(error)) {
                endConnection(index, "connection lost: " + error);
                continue;
            }
            if ((events & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            const auto result = each.connection->readSome(error);
            if (result == signemu::Connection::ReadResult::closed) {
                endConnection(index, "connection closed");
                continue;
            }
            if (result == signemu::Connection::ReadResult::failed) {
                endConnection(index, "connection lost: " + error);
                continue;
            }
            auto& decoder = each.connection->decoder();
            if (decoder.framesCompleted() != each.framesSeen) {
                each.framesSeen = decoder.framesCompleted();
                writeOutputs(options, memory);
            }
        }
        // A text write starts the display over; a string or clock change redraws it in place.
        if (memory.displayEpoch != epochSeen) {
            epochSeen = memory.displayEpoch;
            shownSince = Clock::now();
        }
        if (memory.changes != changesSeen) {
            changesSeen = memory.changes;
            pictureStale = true;
        }
        for (std::size_t index = served.size(); index-- > 0;) {
            if (Clock::now() - served[index].connection->lastHeard() > idleLimit)
                endConnection(index, "connection idle for too long; dropped");
        }

        if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
            const int peer = listener.acceptPeer(error);
            if (peer < 0) {
                if (!error.empty()) {
                    logLine(error);
                    ++connectionsEnded;
                }
            } else {
                logLine("connection opened");
                served.push_back(
                    Served{std::make_unique<signemu::Connection>(peer, memory, busySign, options.address)});
            }
        }

        if (display) {
            const bool windowEvents = display->eventDescriptor() < 0 || (watched[1].revents & POLLIN) != 0;
            if (windowEvents && !display->pumpEvents()) {
                logLine("window closed");
                break;
            }
            const auto now = Clock::now();
            if (display->exposed())
                pictureStale = true;
            if (!pictureStale && nextChange >= 0 && now - shownSince >= std::chrono::milliseconds(nextChange))
                pictureStale = true;
            if (pictureStale && now - lastDrawn >= std::chrono::milliseconds(frameIntervalMs)) {
                drawNow();
                // Drawing reads the window's connection too: take what it queued
                // now, or it would wait unseen until the next event arrives.
                if (!display->pumpEvents()) {
                    logLine("window closed");
                    break;
                }
            }
        }
    }
    while (!served.empty())
        endConnection(served.size() - 1, "connection closed: emulator stopping");
    logLine("sign-emulator stopped");
    flushLog();
    return signemu::exitOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (!signemu::openClosedStandardStreams())
        return signemu::exitFailure;
    std::string error;
    const auto options = signemu::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "sign-emulator: %s\n\n%s", error.c_str(), signemu::usageText().c_str());
        return signemu::exitUsage;
    }
    if (options->help || options->version) {
        const std::string text = options->help ? signemu::usageText() : signemu::versionText();
        // GNU style: the text on standard output, and a failure to write it
        // (a closed or full output) is an error.
        const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? signemu::exitOk : signemu::exitFailure;
    }
    return run(*options);
}
