// Feeds arbitrary bytes to the decoder, split at a byte-chosen point to
// exercise chunked delivery, then renders and serialises whatever resulted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame_decoder.h"
#include "led_matrix.h"
#include "state_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);

    signemu::SignMemory memory = signemu::SignMemory::power_on();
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
    decoder.feed(bytes.substr(0, split));
    decoder.feed(bytes.substr(split));
    decoder.end_of_stream();

    for (const auto& [label, file] : memory.files) {
        for (const auto& page : file.pages) {
            (void)signemu::render_page(page, static_cast<long>(size) * 37);
            (void)signemu::render_page(page, 0, signemu::Animation::FirstFrameHeld);
        }
    }
    (void)signemu::state_json(memory);
    return 0;
}
