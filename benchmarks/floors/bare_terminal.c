/* Floor for the emulated sign's terminal face: takes its controlling
 * terminal, draws four lines of coloured half blocks once on the alternate
 * screen, and waits in poll() with a one-second timeout until killed.
 *
 *   bare_terminal
 */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(void)
{
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0)
        return 2;
    char line[80 * 40];
    size_t used = 0;
    used += (size_t)snprintf(line + used, sizeof line - used, "\x1b[?1049h\x1b[?25l");
    for (int row = 0; row < 4; ++row) {
        used += (size_t)snprintf(
            line + used, sizeof line - used, "\x1b[%d;1H\x1b[38;2;255;0;0m\x1b[48;2;48;40;40m", row + 2);
        for (int column = 0; column < 80 && used + 4 < sizeof line; ++column) {
            memcpy(line + used, "\xe2\x96\x80", 3);
            used += 3;
        }
    }
    if (write(tty, line, used) < 0)
        return 2;
    for (;;) {
        struct pollfd watched = {tty, 0, 0};
        poll(&watched, 1, 1000);
    }
}
