// The udev rule as udev would apply it: its match keys evaluated against the
// device the emulated bus describes for the sign (its sysfs attributes and
// uevent properties), and against devices it must leave alone. The sign's ids
// are written here as the sign reports them, not taken from the library.
#include "mock_sign.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One KEY{attribute}OP"value" of a rule line.
struct RuleKey {
    std::string key;
    std::string attribute;
    std::string op;
    std::string value;
};

// What udev knows of a device when it runs the rules.
struct Device {
    std::string subsystem;
    std::map<std::string, std::string> properties; // ENV{...}
    std::map<std::string, std::string> attributes; // ATTR{...}
};

std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rule lines of the file: comments and empty lines dropped.
std::vector<std::string> ruleLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::istringstream in(fileText(file));
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t") != std::string::npos && line[line.find_first_not_of(" \t")] != '#')
            lines.push_back(line);
    }
    return lines;
}

// Splits a rule line into its keys; an empty result means the line could not be read.
std::vector<RuleKey> parseRule(const std::string& line)
{
    std::vector<RuleKey> keys;
    std::size_t at = 0;
    while (at < line.size()) {
        at = line.find_first_not_of(", \t", at);
        if (at == std::string::npos)
            break;
        RuleKey key;
        const std::size_t nameEnd = line.find_first_of("{=!+-:", at);
        if (nameEnd == std::string::npos)
            return {};
        key.key = line.substr(at, nameEnd - at);
        at = nameEnd;
        if (line[at] == '{') {
            const std::size_t close = line.find('}', at);
            if (close == std::string::npos)
                return {};
            key.attribute = line.substr(at + 1, close - at - 1);
            at = close + 1;
        }
        for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
            if (line.compare(at, std::string(op).size(), op) == 0) {
                key.op = op;
                break;
            }
        }
        at += key.op.size();
        if (key.op.empty() || at >= line.size() || line[at] != '"')
            return {};
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string::npos)
            return {};
        key.value = line.substr(at + 1, close - at - 1);
        at = close + 1;
        keys.push_back(key);
    }
    return keys;
}

// udev's patterns: shell globs, with '|' between alternatives.
bool matchesPattern(const std::string& value, const std::string& pattern)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = pattern.find('|', start);
        const std::string one = pattern.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (fnmatch(one.c_str(), value.c_str(), 0) == 0)
            return true;
        if (bar == std::string::npos)
            return false;
        start = bar + 1;
    }
}

bool isMatchKey(const RuleKey& key) { return key.op == "==" || key.op == "!="; }

// Whether every match key of the rule holds for the device. A match key this
// test does not know fails the test: it could not say what udev would do.
bool ruleMatches(const std::vector<RuleKey>& rule, const Device& device)
{
    bool all = true;
    for (const RuleKey& key : rule) {
        if (!isMatchKey(key))
            continue;
        const std::string* value = nullptr;
        if (key.key == "SUBSYSTEM" && key.attribute.empty()) {
            value = &device.subsystem;
        } else if (key.key == "ENV" && device.properties.count(key.attribute) != 0) {
            value = &device.properties.at(key.attribute);
        } else if (key.key == "ATTR" && device.attributes.count(key.attribute) != 0) {
            value = &device.attributes.at(key.attribute);
        } else if (key.key != "ENV" && key.key != "ATTR") {
            ADD_FAILURE() << "the rule has a match key this test cannot evaluate: " << key.key;
            return false;
        }
        // A missing property or attribute matches nothing (and so != holds).
        const bool equal = value != nullptr && matchesPattern(*value, key.value);
        all = all && (key.op == "==" ? equal : !equal);
    }
    return all;
}

std::set<std::string> assignments(const std::vector<RuleKey>& rule)
{
    std::set<std::string> out;
    for (const RuleKey& key : rule) {
        if (!isMatchKey(key))
            out.insert(key.key + (key.attribute.empty() ? "" : "{" + key.attribute + "}") + key.op + key.value);
    }
    return out;
}

std::string trimmed(std::string text)
{
    text.erase(text.find_last_not_of(" \t\n") + 1);
    return text;
}

// The device as the emulated bus lays it out in sysfs: attribute files, the
// uevent file with its properties, the subsystem link.
Device deviceFromSysfs(const fs::path& dir)
{
    Device device;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename() != "uevent")
            device.attributes[entry.path().filename().string()] = trimmed(fileText(entry.path()));
    }
    std::istringstream uevent(fileText(dir / "uevent"));
    for (std::string line; std::getline(uevent, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            device.properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::error_code error;
    const fs::path link = fs::read_symlink(dir / "subsystem", error);
    device.subsystem = error ? device.properties["SUBSYSTEM"] : link.filename().string();
    return device;
}

class UdevRule : public testing::Test {
protected:
    void SetUp() override
    {
        const auto lines = ruleLines(UDEV_RULE_PATH);
        ASSERT_EQ(lines.size(), 1u) << "expected one rule line in " << UDEV_RULE_PATH;
        rule_ = parseRule(lines[0]);
        ASSERT_FALSE(rule_.empty()) << "cannot read the rule: " << lines[0];
        // The sign as it reports itself on the bus.
        mock::SignDescription sign;
        sign.vendor = 0x8765;
        sign.product = 0x1234;
        sign_ = deviceFromSysfs(bus_.rootDir() + bus_.attach(sign).deviceDir());
    }

    mock::Bus bus_;
    std::vector<RuleKey> rule_;
    Device sign_;
};

TEST_F(UdevRule, TheEmulatedSignLooksLikeTheRealOne)
{
    // The description the other cases start from: what the kernel gives a USB device.
    EXPECT_EQ(sign_.subsystem, "usb");
    EXPECT_EQ(sign_.properties["DEVTYPE"], "usb_device");
    EXPECT_EQ(sign_.attributes["idVendor"], "8765");
    EXPECT_EQ(sign_.attributes["idProduct"], "1234");
}

TEST_F(UdevRule, MatchesTheSignAndGivesItToTheSeatAndToPlugdev)
{
    EXPECT_TRUE(ruleMatches(rule_, sign_));
    // Group plugdev may read and write, nobody else; the user at the seat gets an ACL.
    EXPECT_EQ(assignments(rule_), (std::set<std::string>{"TAG+=uaccess", "GROUP=plugdev", "MODE=0660"}));
}

struct OtherDevice {
    const char* name;
    const char* key;   // what differs from the sign: "subsystem", "ENV{X}" or "ATTR{x}"
    const char* value; // its value there; nullptr: the device has none
};

void PrintTo(const OtherDevice& other, std::ostream* out) { *out << other.name; }

class UdevRuleLeavesAlone : public UdevRule, public testing::WithParamInterface<OtherDevice> {};

TEST_P(UdevRuleLeavesAlone, DevicesThatAreNotTheSign)
{
    Device device = sign_;
    const std::string key = GetParam().key;
    const char* value = GetParam().value;
    auto& field = key.rfind("ENV{", 0) == 0 ? device.properties : device.attributes;
    const std::string name = key == "subsystem" ? "" : key.substr(key.find('{') + 1, key.size() - key.find('{') - 2);
    if (key == "subsystem") {
        device.subsystem = value;
    } else if (value == nullptr) {
        field.erase(name);
    } else {
        field[name] = value;
    }
    EXPECT_FALSE(ruleMatches(rule_, device));
}

INSTANTIATE_TEST_SUITE_P(Cases, UdevRuleLeavesAlone,
    testing::Values(OtherDevice{"AnotherProduct", "ATTR{idProduct}", "1235"},
        OtherDevice{"AnotherVendor", "ATTR{idVendor}", "8766"},
        // An interface of the sign: its ids kept here, so only DEVTYPE tells it apart.
        OtherDevice{"TheSignsInterface", "ENV{DEVTYPE}", "usb_interface"},
        OtherDevice{"WithoutIds", "ATTR{idVendor}", nullptr}, OtherDevice{"AnotherSubsystem", "subsystem", "tty"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
