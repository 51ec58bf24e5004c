// sign-emulator: the sign's side of the wire, for people and tests without the hardware.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_escape.h"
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

void logLine(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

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

struct Session {
    int fd = -1;
    std::unique_ptr<signemu::FrameDecoder> decoder;
    Clock::time_point lastHeard;
};

int run(const Options& options)
{
    std::string error;
    std::string path = options.socketPath;
    if (path.empty()) {
        const auto chosen = signemu::defaultSocketPath(error);
        if (!chosen) {
            std::fprintf(stderr, "sign-emulator: %s\n", error.c_str());
            return signemu::exitFailure;
        }
        path = *chosen;
    }

    installSignalHandlers();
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

    Session session;
    unsigned long connections = 0;
    unsigned long epochSeen = memory.displayEpoch;
    auto shownSince = Clock::now();

    const auto endSession = [&](const std::string& why) {
        session.decoder->endOfStream();
        ::close(session.fd);
        session = Session{};
        logLine(why);
        writeOutputs(options, memory);
        ++connections;
    };

    while (!stopRequested) {
        if (options.exitAfter != 0 && connections >= options.exitAfter)
            break;
        pollfd fds[2] = {{session.fd >= 0 ? session.fd : listener.fd(), POLLIN, 0}, {serial.fd(), POLLIN, 0}};
        const int timeout = display ? frameIntervalMs : 1000;
        int ready = ::poll(fds, serialDecoder ? 2 : 1, timeout);
        if (ready > 0 && serialDecoder && (fds[1].revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t count = ::read(serial.fd(), buffer, sizeof buffer);
            if (count > 0) {
                const unsigned long framesBefore = serialDecoder->framesCompleted();
                serialDecoder->feed(std::string_view(buffer, static_cast<std::size_t>(count)));
                if (serialDecoder->framesCompleted() != framesBefore)
                    writeOutputs(options, memory);
            }
        }
        if (ready > 0 && fds[0].revents == 0)
            ready = 0;
        if (ready < 0 && errno != EINTR) {
            logLine(std::string("error: poll failed: ") + std::strerror(errno));
            return signemu::exitFailure;
        }

        if (ready > 0 && session.fd < 0) {
            const int peer = listener.acceptPeer(error);
            if (peer < 0) {
                logLine(error);
                ++connections;
            } else {
                logLine("connection opened");
                session.fd = peer;
                session.lastHeard = Clock::now();
                session.decoder = std::make_unique<signemu::FrameDecoder>(memory, logLine, options.address);
                session.decoder->setReply([fd = peer](std::string_view reply) { writeAll(fd, reply); });
            }
        } else if (ready > 0) {
            char buffer[4096];
            const ssize_t count = ::read(session.fd, buffer, sizeof buffer);
            if (count > 0) {
                session.lastHeard = Clock::now();
                const unsigned long framesBefore = session.decoder->framesCompleted();
                session.decoder->feed(std::string_view(buffer, static_cast<std::size_t>(count)));
                if (session.decoder->framesCompleted() != framesBefore)
                    writeOutputs(options, memory);
            } else if (count == 0 || errno != EINTR) {
                endSession(count == 0 ? "connection closed" : std::string("connection lost: ") + std::strerror(errno));
            }
        }
        if (session.fd >= 0 && Clock::now() - session.lastHeard > idleLimit) {
            endSession("connection idle for too long; dropped");
        }
        if (memory.displayEpoch != epochSeen) {
            epochSeen = memory.displayEpoch;
            shownSince = Clock::now();
        }

        if (display) {
            if (!display->pumpEvents()) {
                logLine("window closed");
                break;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shownSince);
            const signemu::LedFrame frame
                = signemu::showAt(memory, static_cast<long>(elapsed.count()), std::time(nullptr)).frame;
            display->show(signemu::drawLeds(frame));
        }
    }
    if (session.fd >= 0)
        endSession("connection closed: emulator stopping");
    logLine("sign-emulator stopped");
    return signemu::exitOk;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = signemu::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "sign-emulator: %s\n\n%s", error.c_str(), signemu::usageText().c_str());
        return signemu::exitUsage;
    }
    if (options->help) {
        std::fputs(signemu::usageText().c_str(), stdout);
        return signemu::exitOk;
    }
    return run(*options);
}
