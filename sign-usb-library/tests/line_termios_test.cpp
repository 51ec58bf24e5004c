// The terminal settings the library asks of a serial port for each line format. A
// pseudo-terminal keeps only the speed, so the format is checked here, where it is made.
#include "transports/posix/line_termios.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

struct Format {
    std::string text;
    tcflag_t size;
    bool parity;
    bool odd;
    bool twoStops;
    speed_t speed;
};

TEST(LineTermios, EachFormatGivesItsBitsRawAndWithoutFlowControl)
{
    const Format formats[] = {
        {"9600,7E1", CS7, true, false, false, B9600},
        {"9600,8N1", CS8, false, false, false, B9600},
        {"1200,7O2", CS7, true, true, true, B1200},
        {"38400,8N2", CS8, false, false, true, B38400},
        {"4800,7E2", CS7, true, false, true, B4800},
    };
    for (const Format& format : formats) {
        std::string error;
        const auto line = betabrite::parseLineSettings(format.text, error);
        ASSERT_TRUE(line) << format.text << ": " << error;
        termios cooked{};
        cooked.c_iflag = ICRNL | IXON | ISTRIP;
        cooked.c_oflag = OPOST | ONLCR;
        cooked.c_lflag = ICANON | ECHO | ISIG;
        cooked.c_cflag = CS8 | PARENB | CRTSCTS | HUPCL;
        const termios set = betabrite::termiosFor(cooked, *line);
        SCOPED_TRACE(format.text);
        EXPECT_EQ(set.c_cflag & CSIZE, format.size);
        EXPECT_EQ((set.c_cflag & PARENB) != 0, format.parity);
        EXPECT_EQ((set.c_cflag & PARODD) != 0, format.odd);
        EXPECT_EQ((set.c_cflag & CSTOPB) != 0, format.twoStops);
        EXPECT_EQ(cfgetospeed(&set), format.speed);
        EXPECT_EQ(cfgetispeed(&set), format.speed);
        // Modem lines ignored, no hardware or software flow control, no hang-up on close.
        EXPECT_EQ(set.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(set.c_cflag & (CRTSCTS | HUPCL), 0u);
        EXPECT_EQ(set.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
        // Bytes as they are: no line editing, echo, signals or output processing.
        EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(set.c_oflag & OPOST, 0u);
        EXPECT_EQ(set.c_cc[VMIN], 1);
        EXPECT_EQ(set.c_cc[VTIME], 0);
    }
}

} // namespace
