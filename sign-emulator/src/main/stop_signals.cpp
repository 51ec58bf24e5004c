#include "main/stop_signals.h"

#include <signal.h>

#include <csignal>

namespace signemu {
namespace {

volatile std::sig_atomic_t stopFlag = 0;
bool hangUpTaken = false;

void onStopSignal(int) { stopFlag = 1; }

} // namespace

void installStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: poll() must wake up and let the loop end
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal ends the run as cleanly as SIGTERM (the socket
    // removed, a terminal face's modes given back), unless it was started
    // to outlive its terminal (nohup).
    struct sigaction hangUp {};
    hangUpTaken = sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN;
    if (hangUpTaken)
        sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void releaseStopSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (hangUpTaken)
        std::signal(SIGHUP, SIG_DFL);
}

bool stopRequested() { return stopFlag != 0; }

} // namespace signemu
