// When no sign is on the bus, an emulated sign may be running at its default
// socket: the user most likely meant to send there.
#pragma once

#include <optional>
#include <string>

namespace betabrite {

// The emulated sign's default socket, as it picks it: in $XDG_RUNTIME_DIR,
// else in /tmp/sign-emulator-<uid>/. Nothing when XDG_RUNTIME_DIR is relative.
std::optional<std::string> defaultEmulatorSocket();

// True when a socket of this user's lies there and takes connections.
bool emulatorListensAt(const std::string& path);

// "; an emulated sign is listening at PATH: ..." when one is, else empty.
std::string emulatorNearbyHint();

} // namespace betabrite
