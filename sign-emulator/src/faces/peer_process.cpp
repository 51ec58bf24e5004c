#include "faces/peer_process.h"

#include "common/byte_escape.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace signemu {
namespace {

// Enough for any real chain of parents; a longer one is cut, never followed for ever.
constexpr int maxParents = 32;

struct ProcessEntry {
    std::string name;
    pid_t parent = 0;
};

// One process's name and parent from /proc/PID/stat: "PID (NAME) STATE PPID ...", where the
// name may hold any byte, brackets and spaces included, so it ends at the last ')'.
std::optional<ProcessEntry> readProcess(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return std::nullopt;
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    ProcessEntry entry{escapeBytes(text.substr(open + 1, close - open - 1))};
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    rest >> state >> entry.parent;
    if (!rest)
        return std::nullopt;
    return entry;
}

std::string named(pid_t pid, const ProcessEntry& entry) { return std::to_string(pid) + " (" + entry.name + ")"; }

} // namespace

std::string describePeerProcess(pid_t pid)
{
    if (pid <= 0)
        return "a process outside this emulator's view";
    const auto peer = readProcess(pid);
    if (!peer)
        return "pid " + std::to_string(pid) + ", which had ended already";
    std::string text = "pid " + named(pid, *peer);
    std::string parents;
    pid_t next = peer->parent;
    for (int depth = 0; next > 0 && depth < maxParents; ++depth) {
        const auto parent = readProcess(next);
        if (!parent)
            break;
        parents += (parents.empty() ? "" : " < ") + named(next, *parent);
        next = parent->parent;
    }
    if (!parents.empty())
        text += ", started from " + parents;
    return text;
}

} // namespace signemu
