// Every numeric option at the edges of its range: the lowest and highest
// value taken, one past each refused with the option's rule, and 0, an empty
// value and junk. The ranges are those --help and the man page give.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main/options.h"

namespace signemu {
namespace {

// One parameter case: an option, the value given to it, and whether parseOptions must take it;
// held is only read when taken is true.
struct Edge {
    std::string option;
    std::string value;
    bool taken;
    unsigned long held = 0; // the value the option holds when taken
};

// Lets gtest print a failing case as option=value, e.g. --address=G0, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Edge& edge) { return out << edge.option << "=" << edge.value; }

// The field each option sets.
unsigned long heldBy(const Options& options, const std::string& option)
{
    // Maps each option named in edges to the Options field it fills; fields.at throws
    // std::out_of_range for an option left out here, so a new edge needs a new entry.
    const std::map<std::string, std::function<unsigned long(const Options&)>> fields{
        {"--memory-pool", [](const Options& o) { return o.memoryPoolBytes; }},
        {"--busy-after-config", [](const Options& o) { return o.busyAfterConfigMs; }},
        {"--packet-timeout", [](const Options& o) { return o.packetTimeoutMs; }},
        {"--strip-frames", [](const Options& o) { return o.outputs.stripFrames; }},
        {"--strip-step", [](const Options& o) { return o.outputs.stripStepMs; }},
        {"--exit-after", [](const Options& o) { return o.exitAfter; }},
        {"--address", [](const Options& o) { return static_cast<unsigned long>(o.address); }},
        {"--tcp", [](const Options& o) { return o.tcp ? static_cast<unsigned long>(o.tcp->port) : ~0UL; }},
    };
    // For --tcp an Options without tcp reads as ~0UL, which no held value in edges equals, so a
    // taken --tcp that set no endpoint fails.
    return fields.at(option)(options);
}

// For each option, the lowest and highest value taken with the number it must hold, then one past
// each end and malformed values refused. --address takes two hex digits in either case ("ff" and
// "FF" both hold 0xFF), and --tcp takes a bare port or host:port, holding the port in both forms.
const std::vector<Edge> edges{
    {"--memory-pool", "1024", true, 1024},
    {"--memory-pool", "65535", true, 65535},
    {"--memory-pool", "1023", false},
    {"--memory-pool", "65536", false},
    {"--memory-pool", "0", false},
    {"--memory-pool", "", false},
    {"--memory-pool", "30k", false},
    {"--memory-pool", "-1024", false},
    {"--busy-after-config", "0", true, 0},
    {"--busy-after-config", "60000", true, 60000},
    {"--busy-after-config", "60001", false},
    {"--busy-after-config", "", false},
    {"--busy-after-config", "1e3", false},
    {"--packet-timeout", "0", true, 0},
    {"--packet-timeout", "1", true, 1},
    {"--packet-timeout", "60000", true, 60000},
    {"--packet-timeout", "60001", false},
    {"--packet-timeout", "", false},
    {"--packet-timeout", "-1", false},
    {"--strip-frames", "1", true, 1},
    {"--strip-frames", "200", true, 200},
    {"--strip-frames", "0", false},
    {"--strip-frames", "201", false},
    {"--strip-frames", "", false},
    {"--strip-step", "1", true, 1},
    {"--strip-step", "0", false},
    {"--strip-step", "", false},
    {"--strip-step", "999999999", true, 999999999},
    {"--strip-step", "1000000000", false},
    {"--exit-after", "1", true, 1},
    {"--exit-after", "0", false},
    {"--exit-after", " 1", false},
    {"--address", "00", true, 0x00},
    {"--address", "FF", true, 0xFF},
    {"--address", "ff", true, 0xFF},
    {"--address", "2a", true, 0x2A},
    {"--address", "0", false},
    {"--address", "F", false},
    {"--address", "100", false},
    {"--address", "", false},
    {"--address", "G0", false},
    {"--address", "??", false},
    {"--tcp", "0", true, 0},
    {"--tcp", "65535", true, 65535},
    {"--tcp", "65536", false},
    {"--tcp", "", false},
    {"--tcp", "127.0.0.1:65535", true, 65535},
    {"--tcp", "127.0.0.1:65536", false},
};

class OptionEdges : public ::testing::TestWithParam<Edge> {};

TEST_P(OptionEdges, TakenInsideTheRangeRefusedWithItsRuleOutside)
{
    const Edge& edge = GetParam();
    std::string error;
    // The option and its value are passed as one argument, joined by '='; a refusal leaves its
    // text in error.
    const auto options = parseOptions({edge.option + "=" + edge.value}, error);
    // ASSERT stops the case on a mismatch, so *options below is only read when a value came back.
    ASSERT_EQ(options.has_value(), edge.taken) << error;
    if (edge.taken) {
        EXPECT_EQ(heldBy(*options, edge.option), edge.held);
    } else {
        // rfind from position 0 returns 0 only when error begins with the option and a space, e.g.
        // "--strip-frames ...".
        EXPECT_EQ(error.rfind(edge.option + " ", 0), 0u) << error;
        // The refused value must be quoted back; an empty value must appear as not ''.
        EXPECT_NE(error.find("not '" + edge.value + "'"), std::string::npos) << error;
    }
}

// "memory_pool_1024", "address_empty": each character that may not stand in a name as '_'.
std::string edgeName(const ::testing::TestParamInfo<Edge>& info)
{
    std::string name = info.param.option.substr(2) + "_" + (info.param.value.empty() ? "empty" : info.param.value);
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Options, OptionEdges, ::testing::ValuesIn(edges), edgeName);

} // namespace
} // namespace signemu
