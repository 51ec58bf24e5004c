#pragma once

#include <optional>
#include <string>
#include <vector>

namespace signemu {

struct Options {
    std::string socket_path; // empty: the default place
    unsigned address = 0;    // this sign's address, 00..FF
    bool headless = false;
    std::string state_json_path;
    std::string snapshot_path;
    unsigned long exit_after = 0; // 0: run until a signal
    bool help = false;
};

// Exit statuses, documented in --help.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Parses the command line; nullopt with `error` set on bad input.
std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error);

std::string usage_text();

} // namespace signemu
