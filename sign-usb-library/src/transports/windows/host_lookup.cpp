#include "transports/windows/host_lookup.h"

#include "common/reason.h"
#include "transports/windows/system_error.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace betabrite {
namespace {

// One lookup on a thread of its own, shared by that thread and the caller; whichever lets go of it
// last frees it. A caller whose deadline passed lets go at once, and the thread finishes alone.
struct PendingLookup {
    std::atomic<int> holders{2};
    std::string host;
    std::string service;
    addrinfo hints{};
    addrinfo* found = nullptr;
    int error = 0;
    HANDLE answered = nullptr; // set by the thread once `found` and `error` hold its answer
    HMODULE module = nullptr;  // this DLL, held by the thread until it ends
};

void letGo(PendingLookup* lookup)
{
    if (lookup->holders.fetch_sub(1) != 1)
        return;
    if (lookup->found != nullptr)
        freeaddrinfo(lookup->found);
    CloseHandle(lookup->answered);
    delete lookup;
}

// The thread holds a reference to this DLL and gives it back as it ends
// (FreeLibraryAndExitThread), so a program that unloads the library while a lookup still waits for
// a name server does not pull the code from under it.
DWORD WINAPI lookUp(void* context)
{
    auto* lookup = static_cast<PendingLookup*>(context);
    const HMODULE module = lookup->module;
    lookup->error = getaddrinfo(lookup->host.c_str(), lookup->service.c_str(), &lookup->hints, &lookup->found);
    SetEvent(lookup->answered);
    letGo(lookup);
    FreeLibraryAndExitThread(module, 0);
}

DWORD millisecondsLeft(Link::Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Link::Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF)) : 0;
}

std::string notFound(const LineAddress& line, const std::string& why)
{
    return "cannot find the host '" + escapeBytes(line.host) + "' of " + line.text + ": " + why;
}

// Starts the lookup's thread; false (told) when Windows would not.
bool start(PendingLookup* lookup, const LineAddress& line)
{
    lookup->answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (lookup->answered != nullptr
        && GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&lookUp), &lookup->module)) {
        const HANDLE thread = CreateThread(nullptr, 0, lookUp, lookup, 0, nullptr);
        if (thread != nullptr) {
            CloseHandle(thread);
            return true;
        }
        FreeLibrary(lookup->module);
    }
    tellReason(notFound(line, "cannot start the name lookup: " + systemErrorText(GetLastError())));
    return false;
}

FoundAddresses lookUpName(
    const LineAddress& line, const addrinfo& hints, Link::Clock::time_point deadline, unsigned timeoutMs)
{
    auto* lookup = new PendingLookup;
    lookup->host = line.host;
    lookup->service = std::to_string(line.port);
    lookup->hints = hints;
    if (!start(lookup, line)) {
        letGo(lookup);
        letGo(lookup);
        return {nullptr, freeaddrinfo};
    }
    for (;;) {
        if (WaitForSingleObject(lookup->answered, millisecondsLeft(deadline)) == WAIT_OBJECT_0)
            break;
        // Checked on every pass, whatever ended the wait.
        if (Link::Clock::now() >= deadline) {
            tellReason(notFound(line,
                "the name lookup did not finish within " + std::to_string(timeoutMs)
                    + " ms (is a name server reachable? an IP address needs none)"));
            letGo(lookup);
            return {nullptr, freeaddrinfo};
        }
    }
    FoundAddresses found(lookup->error == 0 ? lookup->found : nullptr, freeaddrinfo);
    if (lookup->error == 0)
        lookup->found = nullptr;
    else
        tellReason(notFound(line, systemErrorText(static_cast<unsigned long>(lookup->error))));
    letGo(lookup);
    return found;
}

} // namespace

FoundAddresses findHost(const LineAddress& line, Link::Clock::time_point deadline, unsigned timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // Digits first: an address needs no name server, and must not wait for one.
    addrinfo numeric = hints;
    numeric.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(line.host.c_str(), std::to_string(line.port).c_str(), &numeric, &found) == 0)
        return {found, freeaddrinfo};
    return lookUpName(line, hints, deadline, timeoutMs);
}

} // namespace betabrite
