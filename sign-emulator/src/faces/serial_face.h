#pragma once

#include <string>

#include "faces/serial_line.h"

namespace signemu {

// The sign's serial port, for clients written for a sign on a serial line:
// a pseudo-terminal whose far end is linked at a path of the user's choosing.
// The emulator keeps the far end open too, so a client may come and go.
class SerialFace {
public:
    SerialFace() = default;
    SerialFace(const SerialFace&) = delete;
    SerialFace& operator=(const SerialFace&) = delete;
    ~SerialFace();

    // Makes the pseudo-terminal (raw, at the line's speed) and the symbolic
    // link at `linkPath`. An existing link there is replaced only if it points
    // into /dev/pts (left from an earlier run); anything else there is an error.
    bool open(const std::string& linkPath, const SerialLine& line, std::string& error);

    // The speed and stop bits the client last set (a pseudo-terminal keeps no
    // data bits or parity); baud 0 when they cannot be read.
    struct ClientSettings {
        unsigned baud = 0;
        unsigned stopBits = 1;
        bool operator==(const ClientSettings&) const = default;
    };
    ClientSettings clientSettings() const;

    // The emulator's end: what clients write is read here, replies are written here.
    int fd() const { return master_; }
    const std::string& devicePath() const { return devicePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string linkPath_;
    std::string devicePath_;
};

} // namespace signemu
