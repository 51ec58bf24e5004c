#include "transports/posix/host_lookup.h"

#include "common/reason.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

namespace betabrite {
namespace {

// One lookup handed to glibc's resolver threads (getaddrinfo_a): they run none of our code, so
// the library may be unloaded while one is still waiting for a name server.
struct PendingLookup {
    gaicb request{};
    addrinfo hints{};
    std::string host;
    std::string service;
    PendingLookup* next = nullptr; // in the list of the abandoned ones
};

// Lookups that outlived their deadline and could not be cancelled: glibc still writes their answer
// into them, so they are kept (and reachable) until it has, then freed by a later lookup.
std::mutex abandonedLock;
PendingLookup* abandoned = nullptr;

void freeAnswered(PendingLookup* lookup)
{
    if (lookup->request.ar_result != nullptr)
        freeaddrinfo(lookup->request.ar_result);
    delete lookup;
}

void abandon(PendingLookup* lookup)
{
    const std::lock_guard hold(abandonedLock);
    lookup->next = abandoned;
    abandoned = lookup;
}

// Frees the abandoned lookups glibc has finished with, so memory stays bounded by the ones still
// waiting for a name server.
void freeFinishedAbandoned()
{
    const std::lock_guard hold(abandonedLock);
    for (PendingLookup** at = &abandoned; *at != nullptr;) {
        PendingLookup* lookup = *at;
        if (gai_error(&lookup->request) == EAI_INPROGRESS) {
            at = &lookup->next;
            continue;
        }
        *at = lookup->next;
        freeAnswered(lookup);
    }
}

std::string lookupError(int error, int savedErrno)
{
    return error == EAI_SYSTEM ? std::strerror(savedErrno) : gai_strerror(error);
}

std::string notFound(const LineAddress& line, const std::string& why)
{
    return "cannot find the host '" + escapeBytes(line.host) + "' of " + line.text + ": " + why;
}

// Waits for the lookup until it finishes or the deadline passes: its gai_error, or EAI_INPROGRESS.
int waitForAnswer(PendingLookup& lookup, Link::Clock::time_point deadline)
{
    const gaicb* const waiting[] = {&lookup.request};
    for (;;) {
        const int state = gai_error(&lookup.request);
        if (state != EAI_INPROGRESS)
            return state;
        const auto left = deadline - Link::Clock::now();
        if (left <= Link::Clock::duration::zero())
            return EAI_INPROGRESS;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec limit{static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
        gai_suspend(waiting, 1, &limit); // ends early on a signal or when the answer comes
    }
}

FoundAddresses lookUpName(
    const LineAddress& line, const addrinfo& hints, Link::Clock::time_point deadline, unsigned timeoutMs)
{
    freeFinishedAbandoned();
    auto lookup = std::make_unique<PendingLookup>();
    lookup->host = line.host;
    lookup->service = std::to_string(line.port);
    lookup->hints = hints;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* requests[] = {&lookup->request};
    const int started = getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr);
    if (started != 0) {
        tellReason(notFound(line, lookupError(started, errno)));
        return {nullptr, freeaddrinfo};
    }
    const int state = waitForAnswer(*lookup, deadline);
    if (state == 0) {
        FoundAddresses found(lookup->request.ar_result, freeaddrinfo);
        lookup->request.ar_result = nullptr;
        return found;
    }
    if (state != EAI_INPROGRESS) {
        tellReason(notFound(line, lookupError(state, errno)));
        freeAnswered(lookup.release());
        return {nullptr, freeaddrinfo};
    }
    tellReason(notFound(line,
        "the name lookup did not finish within " + std::to_string(timeoutMs)
            + " ms (is a name server reachable? an IP address needs none)"));
    // One a resolver thread is already working on cannot be cancelled; it is left to finish.
    if (gai_cancel(&lookup->request) == EAI_NOTCANCELED)
        abandon(lookup.release());
    else
        freeAnswered(lookup.release());
    return {nullptr, freeaddrinfo};
}

} // namespace

FoundAddresses findHost(const LineAddress& line, Link::Clock::time_point deadline, unsigned timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    const std::string service = std::to_string(line.port);
    // Digits first: an address needs no name server, and must not wait for one.
    addrinfo numeric = hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const int literal = getaddrinfo(line.host.c_str(), service.c_str(), &numeric, &found);
    if (literal == 0)
        return {found, freeaddrinfo};
    if (literal != EAI_NONAME) {
        tellReason(notFound(line, lookupError(literal, errno)));
        return {nullptr, freeaddrinfo};
    }
    return lookUpName(line, hints, deadline, timeoutMs);
}

} // namespace betabrite
