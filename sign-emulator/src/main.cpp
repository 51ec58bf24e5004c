// sign-emulator: the sign's side of the wire, for people and tests without the hardware.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_escape.hpp"
#include "frame_decoder.hpp"
#include "led_image.hpp"
#include "led_matrix.hpp"
#include "options.hpp"
#include "png_writer.hpp"
#include "sdl_display.hpp"
#include "sign_memory.hpp"
#include "socket_listener.hpp"
#include "state_json.hpp"

namespace {

using signemu::Options;
using Clock = std::chrono::steady_clock;

// A connection that says nothing for this long is dropped, so one stuck
// sender cannot keep the sign from everyone else.
constexpr auto kIdleLimit = std::chrono::seconds(60);
constexpr int kFrameIntervalMs = 33;

volatile std::sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

void install_signal_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: poll() must wake up and let the loop end
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void log_line(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void write_outputs(const Options& options, const signemu::SignMemory& memory)
{
    std::string error;
    if (!options.state_json_path.empty() && !signemu::write_state_json(options.state_json_path, memory, error)) {
        log_line("error: " + error);
    }
    if (!options.snapshot_path.empty()) {
        signemu::LedFrame frame;
        if (const auto* page = signemu::page_on_show(memory)) {
            frame = signemu::render_page(*page, 0, signemu::Animation::FirstFrameHeld);
        }
        if (!signemu::write_png(options.snapshot_path, signemu::draw_leds(frame), error))
            log_line("error: " + error);
    }
}

struct Session {
    int fd = -1;
    std::unique_ptr<signemu::FrameDecoder> decoder;
    Clock::time_point last_heard;
};

int run(const Options& options)
{
    std::string error;
    std::string path = options.socket_path;
    if (path.empty()) {
        const auto chosen = signemu::default_socket_path(error);
        if (!chosen) {
            std::fprintf(stderr, "sign-emulator: %s\n", error.c_str());
            return signemu::kExitFailure;
        }
        path = *chosen;
    }

    install_signal_handlers();
    std::optional<signemu::SdlDisplay> display;
    if (!options.headless) {
        display.emplace();
        const signemu::Image blank = signemu::draw_leds(signemu::LedFrame{});
        if (!display->open(blank.width, blank.height, error)) {
            std::fprintf(stderr, "sign-emulator: %s\n", error.c_str());
            return signemu::kExitFailure;
        }
        display->show(blank);
    }

    // After the window, so a run that cannot show anything leaves no socket behind.
    signemu::SocketListener listener;
    if (!listener.listen_on(path, error)) {
        std::fprintf(stderr, "sign-emulator: %s\n", signemu::escape_bytes(error).c_str());
        return signemu::kExitFailure;
    }

    signemu::SignMemory memory = signemu::SignMemory::power_on();
    // The first line says where to connect, so a script can pick it up.
    log_line("BETABRITE_SIGN_SOCKET=" + signemu::escape_bytes(path));
    log_line(std::string("sign-emulator ready: type code ") + signemu::kOwnTypeCode + ", "
        + (display ? "window open" : "headless"));
    write_outputs(options, memory);

    Session session;
    unsigned long connections = 0;
    unsigned long changes_seen = 0;
    auto shown_since = Clock::now();

    const auto end_session = [&](const std::string& why) {
        session.decoder->end_of_stream();
        ::close(session.fd);
        session = Session{};
        changes_seen = 0; // the next session's decoder counts from zero
        log_line(why);
        write_outputs(options, memory);
        ++connections;
    };

    while (!g_stop) {
        if (options.exit_after != 0 && connections >= options.exit_after)
            break;
        pollfd watched{session.fd >= 0 ? session.fd : listener.fd(), POLLIN, 0};
        const int timeout = display ? kFrameIntervalMs : 1000;
        const int ready = ::poll(&watched, 1, timeout);
        if (ready < 0 && errno != EINTR) {
            log_line(std::string("error: poll failed: ") + std::strerror(errno));
            return signemu::kExitFailure;
        }

        if (ready > 0 && session.fd < 0) {
            const int peer = listener.accept_peer(error);
            if (peer < 0) {
                log_line(error);
                ++connections;
            } else {
                log_line("connection opened");
                session.fd = peer;
                session.last_heard = Clock::now();
                session.decoder = std::make_unique<signemu::FrameDecoder>(memory, log_line, options.address);
            }
        } else if (ready > 0) {
            char buffer[4096];
            const ssize_t count = ::read(session.fd, buffer, sizeof buffer);
            if (count > 0) {
                session.last_heard = Clock::now();
                const unsigned long frames_before = session.decoder->frames_completed();
                session.decoder->feed(std::string_view(buffer, static_cast<std::size_t>(count)));
                if (session.decoder->frames_completed() != frames_before)
                    write_outputs(options, memory);
            } else if (count == 0 || errno != EINTR) {
                end_session(count == 0 ? "connection closed" : std::string("connection lost: ") + std::strerror(errno));
            }
        }
        if (session.fd >= 0 && Clock::now() - session.last_heard > kIdleLimit) {
            end_session("connection idle for too long; dropped");
        }
        if (session.decoder && session.decoder->memory_changes() != changes_seen) {
            changes_seen = session.decoder->memory_changes();
            shown_since = Clock::now();
        }

        if (display) {
            if (!display->pump_events()) {
                log_line("window closed");
                break;
            }
            signemu::LedFrame frame;
            if (const auto* page = signemu::page_on_show(memory)) {
                const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shown_since);
                frame = signemu::render_page(*page, static_cast<long>(elapsed.count()));
            }
            display->show(signemu::draw_leds(frame));
        }
    }
    if (session.fd >= 0)
        end_session("connection closed: emulator stopping");
    log_line("sign-emulator stopped");
    return signemu::kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = signemu::parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "sign-emulator: %s\n\n%s", error.c_str(), signemu::usage_text().c_str());
        return signemu::kExitUsage;
    }
    if (options->help) {
        std::fputs(signemu::usage_text().c_str(), stdout);
        return signemu::kExitOk;
    }
    return run(*options);
}
