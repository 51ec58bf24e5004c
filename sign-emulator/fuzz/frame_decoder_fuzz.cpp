// Feeds arbitrary bytes to the decoder, split at a byte-chosen point to
// exercise chunked delivery, then renders and serialises whatever resulted.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "outputs/state_json.h"
#include "show/line_drawing.h"
#include "show/page_animation.h"
#include "show/sign_show.h"
#include "wire/frame_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);

    signemu::SignMemory memory = signemu::SignMemory::powerOn();
    std::size_t logged = 0;
    signemu::FrameDecoder decoder(
        memory,
        [&](const std::string& line) {
            for (const char c : line) {
                // The log must never carry raw control bytes to a terminal.
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F)
                    __builtin_trap();
            }
            logged += line.size();
        },
        0x01);
    std::size_t replied = 0;
    decoder.setReply([&](std::string_view reply) { replied += reply.size(); });
    decoder.setHostClock([] { return static_cast<std::time_t>(1700000000); });
    decoder.feed(bytes.substr(0, split));
    decoder.feed(bytes.substr(split));
    decoder.endOfStream();

    for (const auto& [label, file] : memory.files) {
        for (const auto& page : file.pages) {
            (void)signemu::renderPage(page, static_cast<long>(size) * 37);
            (void)signemu::renderPage(page, 0, signemu::Animation::firstFrameHeld);
        }
    }
    for (const long at : {0L, 700L, static_cast<long>(size) * 113}) {
        (void)signemu::showAt(memory, at, 1700000000);
    }
    (void)signemu::showAt(memory, 0, 1700000000, signemu::Animation::firstFrameHeld);
    (void)signemu::stateJson(memory, 1700000000);
    return 0;
}
