#pragma once

#include <string>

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

    // Makes the pseudo-terminal (raw, 9600 baud) and the symbolic link at
    // `linkPath`. An existing link there is replaced only if it points into
    // /dev/pts (left from an earlier run); anything else there is an error.
    bool open(const std::string& linkPath, std::string& error);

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
