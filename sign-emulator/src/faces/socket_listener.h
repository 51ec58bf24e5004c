#pragma once

#include <optional>
#include <string>

#include "faces/peer_source.h"

namespace signemu {

// Where the socket lives unless --socket says otherwise:
// $XDG_RUNTIME_DIR/sign-emulator.sock, or a private 0700 folder
// /tmp/sign-emulator-<uid>/ that must be ours and not a symlink.
// Returns nullopt and sets `error` if no safe place can be had.
std::optional<std::string> defaultSocketPath(std::string& error);

// A listening Unix stream socket, owner-only (0600), removed again on destruction.
class SocketListener final : public PeerSource {
public:
    SocketListener() = default;
    ~SocketListener() override;

    // A stale socket file is removed only if it is a socket, ours, and connecting
    // to it is refused; when that check cannot tell, the file is left alone.
    bool listenOn(const std::string& path, std::string& error);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Accepts one connection, non-blocking. Returns its fd, or -1 with `error`
    // set; a peer of another user (not root) is refused: its connection
    // closed, `error` says who. `error` is empty when the caller left before
    // being accepted.
    int acceptPeer(std::string& error) override;
    // The process that connected last and those that started it (describePeerProcess).
    std::string lastPeer() const override { return lastPeer_; }

private:
    enum class Bound { ok, taken, failed };
    bool bindListening(const std::string& path, std::string& error);
    bool bindInPlace(const std::string& path, std::string& error);
    Bound bindAt(const std::string& path, std::string& error) const;

    int fd_ = -1;
    std::string path_;
    std::string lastPeer_;
};

} // namespace signemu
