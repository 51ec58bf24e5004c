#include "transports/posix/line_termios.h"

namespace betabrite {

speed_t speedCode(unsigned baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    default:
        return B9600;
    }
}

termios termiosFor(const termios& current, const LineSettings& line)
{
    termios wanted = current;
    cfmakeraw(&wanted);
    wanted.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    wanted.c_cflag |= (line.dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    if (line.parity != 'N')
        wanted.c_cflag |= PARENB | (line.parity == 'O' ? PARODD : 0);
    if (line.stopBits == 2)
        wanted.c_cflag |= CSTOPB;
    // No software flow control either: XON/XOFF bytes are data here.
    wanted.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With the descriptor non-blocking, an empty line reads as EAGAIN, and a read of 0 means hung up.
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
    cfsetispeed(&wanted, speedCode(line.baud));
    cfsetospeed(&wanted, speedCode(line.baud));
    return wanted;
}

} // namespace betabrite
