/* Floor for the emulated sign's decoding: listens on a Unix socket, takes
 * one connection and reads it to its end in 64 KiB reads, doing nothing with
 * the bytes. Prints the socket path once listening, as the emulator does.
 *
 *   socket_reader PATH
 */
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    unlink(argv[1]);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 1) != 0)
        return 2;
    printf("BETABRITE_SIGN_SOCKET=%s\n", argv[1]);
    fflush(stdout);
    const int peer = accept(listener, NULL, NULL);
    static char buffer[64 * 1024];
    unsigned long long total = 0;
    ssize_t count;
    while ((count = read(peer, buffer, sizeof buffer)) > 0)
        total += (unsigned long long)count;
    printf("read %llu bytes\n", total);
    unlink(argv[1]);
    return 0;
}
