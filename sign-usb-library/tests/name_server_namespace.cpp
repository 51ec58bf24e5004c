// Runs a program where the only name server is one the test holds: in a user, mount and network
// namespace of its own (as `unshare -rmn` makes), with /etc/resolv.conf naming 127.0.0.1, where a
// UDP socket takes every query and answers none, or answers each after a delay. Optionally a serial
// server there too: a listener on 127.0.0.1 that takes a connection and says nothing.
//
//   betabrite_name_server_namespace FOLDER [--answer-after MS] [--listen PORT] -- PROGRAM ARGS...
//
// FOLDER receives the resolv.conf, hosts and nsswitch.conf put in place of the system's. The
// program's standard output is dropped; its standard error is ours. On standard output, once it
// ended: "queries N", "first-query-ms T" (from its start, -1 for none), "closed-after-query-ms C"
// (from the first query to the client closing the serial server's connection, -1 for none) and
// "killed 0|1" (it ran past 15 s). The exit status is the program's; 77, with the reason on standard
// error, when this machine does not allow the namespaces.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int cannotHere = 77;
constexpr auto longestRun = std::chrono::seconds(15);

[[noreturn]] void notHere(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(cannotHere);
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        notHere("cannot write " + path);
}

// A user namespace mapping only ourselves (to root inside), with a mount and a network namespace.
void enterNamespaces()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
        notHere("cannot make a user, mount and network namespace here (unshare)");
    writeFile("/proc/self/setgroups", "deny");
    writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        notHere("cannot make the mounts private in the new mount namespace");
}

// Our file in place of the system's, in this mount namespace only.
void putInPlace(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::string ours = folder + "/" + name;
    writeFile(ours, text);
    const std::string system = "/etc/" + name;
    if (mount(ours.c_str(), system.c_str(), nullptr, MS_BIND, nullptr) != 0)
        notHere("cannot put " + ours + " in place of " + system);
}

void loopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        notHere("cannot read the loopback's flags");
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        notHere("cannot bring the loopback up");
    close(fd);
}

int boundSocket(int type, unsigned port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (type == SOCK_STREAM && listen(fd, 4) != 0)) {
        notHere("cannot bind port " + std::to_string(port) + " on 127.0.0.1");
    }
    return fd;
}

// A DNS answer to `query`: 127.0.0.1 for a question of type A, no record for any other type.
std::string answerTo(const std::string& query)
{
    std::size_t end = 12;
    while (end < query.size() && query[end] != 0)
        end += 1 + static_cast<unsigned char>(query[end]);
    end += 1 + 4; // the root label, type and class
    if (end > query.size())
        return "";
    const bool typeA = query[end - 4] == 0 && query[end - 3] == 1;
    std::string answer = query.substr(0, end);
    answer[2] = static_cast<char>(0x84 | (query[2] & 0x01)); // a response, authoritative, RD as asked
    answer[3] = static_cast<char>(0x80);                     // recursion available, no error
    const char counts[] = {0, 1, 0, static_cast<char>(typeA ? 1 : 0), 0, 0, 0, 0};
    answer.replace(4, 8, counts, 8);
    if (typeA) {
        // A pointer to the question's name, type A, class IN, 60 s, four bytes: 127.0.0.1.
        const char record[] = {'\xC0', 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
        answer.append(record, sizeof record);
    }
    return answer;
}

struct Options {
    std::string folder;
    int answerAfterMs = -1;
    unsigned listenPort = 0;
    std::vector<char*> program;
};

Options parse(int argc, char** argv)
{
    Options options;
    int at = 2;
    options.folder = argc > 1 ? argv[1] : "";
    for (; at < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
        if (at + 1 >= argc)
            break;
        if (std::strcmp(argv[at], "--answer-after") == 0)
            options.answerAfterMs = std::atoi(argv[at + 1]);
        else if (std::strcmp(argv[at], "--listen") == 0)
            options.listenPort = static_cast<unsigned>(std::atoi(argv[at + 1]));
    }
    for (++at; at < argc; ++at)
        options.program.push_back(argv[at]);
    options.program.push_back(nullptr);
    if (options.folder.empty() || options.program.size() < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [--answer-after MS] [--listen PORT] -- PROGRAM ARGS...\n", argv[0]);
        std::exit(2);
    }
    return options;
}

pid_t start(const Options& options)
{
    const pid_t child = fork();
    if (child == 0) {
        // It must not outlive us, should we be killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execv(options.program[0], options.program.data());
        std::perror(options.program[0]);
        _exit(127);
    }
    return child;
}

struct Watch {
    int queries = 0;
    Clock::time_point firstQuery{};
    Clock::time_point closed{};
    bool killed = false;
    int status = 0;
};

long millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    if (from == Clock::time_point{} || to == Clock::time_point{})
        return -1;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// Reads what the client sent (taken, never answered) and notes when it closed the connection.
void noteClosing(int connection, Watch& seen)
{
    char buffer[4096];
    while (connection >= 0 && seen.closed == Clock::time_point{}) {
        const ssize_t n = read(connection, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            seen.closed = Clock::now();
        if (n < 0)
            return;
    }
}

// Serves the name server and the silent serial server until the program ends (or is killed).
Watch watch(pid_t child, int names, int listener, int answerAfterMs)
{
    Watch seen;
    const auto started = Clock::now();
    struct Due {
        Clock::time_point when;
        sockaddr_in to;
        std::string answer;
    };
    std::vector<Due> due;
    int connection = -1;
    while (waitpid(child, &seen.status, WNOHANG) == 0) {
        if (!seen.killed && Clock::now() - started > longestRun) {
            kill(child, SIGKILL);
            seen.killed = true;
        }
        pollfd fds[3] = {{names, POLLIN, 0}, {listener, POLLIN, 0}, {connection, POLLIN, 0}};
        poll(fds, 3, 5);
        char buffer[4096];
        for (;;) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(names, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                break;
            if (seen.queries++ == 0)
                seen.firstQuery = Clock::now();
            if (answerAfterMs >= 0) {
                due.push_back(Due{Clock::now() + std::chrono::milliseconds(answerAfterMs), from,
                    answerTo(std::string(buffer, static_cast<std::size_t>(n)))});
            }
        }
        for (auto each = due.begin(); each != due.end();) {
            if (Clock::now() < each->when) {
                ++each;
                continue;
            }
            sendto(names, each->answer.data(), each->answer.size(), 0, reinterpret_cast<sockaddr*>(&each->to),
                sizeof each->to);
            each = due.erase(each);
        }
        if (listener >= 0 && connection < 0)
            connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        noteClosing(connection, seen);
    }
    // The client may have closed and ended between the last look and the wait.
    noteClosing(connection, seen);
    if (connection >= 0)
        close(connection);
    return seen;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    enterNamespaces();
    putInPlace(options.folder, "resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
    putInPlace(options.folder, "hosts", "127.0.0.1 localhost\n::1 localhost\n");
    putInPlace(options.folder, "nsswitch.conf", "hosts: files dns\n");
    loopbackUp();
    const int names = boundSocket(SOCK_DGRAM, 53);
    const int listener = options.listenPort != 0 ? boundSocket(SOCK_STREAM, options.listenPort) : -1;
    const auto started = Clock::now();
    const pid_t child = start(options);
    if (child < 0)
        notHere("cannot start " + std::string(options.program[0]));
    const Watch seen = watch(child, names, listener, options.answerAfterMs);
    std::printf("queries %d\nfirst-query-ms %ld\nclosed-after-query-ms %ld\nkilled %d\n", seen.queries,
        millisecondsBetween(started, seen.firstQuery), millisecondsBetween(seen.firstQuery, seen.closed),
        seen.killed ? 1 : 0);
    if (WIFEXITED(seen.status))
        return WEXITSTATUS(seen.status);
    return 128 + (WIFSIGNALED(seen.status) ? WTERMSIG(seen.status) : 0);
}
