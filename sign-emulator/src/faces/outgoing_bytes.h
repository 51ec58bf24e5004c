#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace signemu {

// Answers waiting for a peer to take them, up to a limit: a peer that asks
// and never reads cannot make the emulator hold more than this for it.
// Sent bytes are skipped over, not cut from the front, so each send costs
// what it sends; the space is reused once the peer has caught up.
class OutgoingBytes {
public:
    explicit OutgoingBytes(std::size_t limit) : limit_(limit) {}

    // Queues the bytes whole; false (and nothing queued) when they would pass the limit.
    bool add(std::string_view bytes);
    bool empty() const { return sent_ == bytes_.size(); }
    std::size_t waiting() const { return bytes_.size() - sent_; }
    void clear();

    enum class Sent { all, some, failed };
    // Writes what the descriptor takes now without blocking, at most `most` bytes;
    // `error` says why on failure.
    Sent sendTo(int fd, std::string& error, std::size_t most = ~std::size_t{0});

private:
    std::size_t limit_;
    std::string bytes_;
    std::size_t sent_ = 0;
};

// What a connection or the serial line keeps at most for a peer: many whole
// reads of the largest file.
inline constexpr std::size_t outgoingLimit = 1u << 20;

} // namespace signemu
