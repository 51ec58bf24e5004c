#pragma once

#include <functional>
#include <string>

#include "faces/serial_face.h"
#include "memory/sign_memory.h"
#include "wire/frame_decoder.h"

namespace signemu {

// Whoever writes to the serial face: one endless line into the sign's
// memory, with its own decoder, answered on the same line.
class SerialSender {
public:
    using Log = std::function<void(const std::string&)>;

    SerialSender(SignMemory& memory, unsigned ownAddress, Log log);

    // Makes the pseudo-terminal and its link at `linkPath` (see SerialFace).
    bool open(const std::string& linkPath, std::string& error);

    int fd() const { return face_.fd(); }
    const std::string& devicePath() const { return face_.devicePath(); }

    // Feeds the decoder what has arrived; true when that completed a frame.
    bool serve();

private:
    void reply(std::string_view bytes);

    SerialFace face_;
    Log log_;
    FrameDecoder decoder_;
};

} // namespace signemu
