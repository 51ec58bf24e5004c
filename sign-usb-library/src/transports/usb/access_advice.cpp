/*
 * Works out which single step stands between the user and the sign's device node.
 * gatherAccessFacts looks through the udev rule folders in order for udevRuleName and notes the
 * first file found, either as the rule or as a mask. It then reads signGroupName's line from the
 * group file and compares its id and members with an Asker, which thisProcessAsker fills from the
 * effective ids, the passwd entry and the process's groups. permissionAdvice checks in turn for a
 * mask, a missing rule, a missing group, a user outside the group and a stale session, and names
 * only the first that applies.
 */
#include "transports/usb/access_advice.h"

#include "common/reason.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace betabrite {
namespace {

// A group file is a few kilobytes; a huge or endless one (a FIFO, /dev/zero
// linked in its place) is read no further than this.
constexpr std::size_t longestGroupFile = 1 << 20;

// found stays false when the file is not a regular file or has no well-formed line for the group.
struct GroupEntry {
    bool found = false;
    gid_t id = 0;
    std::vector<std::string> members;
};

// Keeps empty pieces, so 'a::b' gives 'a', '' and 'b', and an empty text gives one empty piece;
// the count is always the number of separators plus one.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The line "name:password:id:member,member" of the sign's group.
GroupEntry findGroup(const std::string& groupFile)
{
    GroupEntry entry;
    struct stat info {};
    // stat follows links, so a link to a regular file is read, but FIFOs and devices are not.
    if (stat(groupFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return entry;
    std::ifstream file(groupFile);
    std::size_t read = 0;
    for (std::string line; read < longestGroupFile && std::getline(file, line);) {
        // Each line counts with its newline, and the limit is checked before the next line is
        // read.
        read += line.size() + 1;
        const std::vector<std::string> fields = split(line, ':');
        // 'plugdev:x:46:alice,bob' splits into exactly four fields; lines with more or fewer
        // fields, or another name, are skipped.
        if (fields.size() != 4 || fields[0] != signGroupName)
            continue;
        char* end = nullptr;
        const unsigned long id = std::strtoul(fields[2].c_str(), &end, 10);
        // An empty id or one with trailing characters such as '46a' skips the line, so a later
        // line with the same name may still match.
        if (fields[2].empty() || *end != '\0')
            continue;
        entry.found = true;
        entry.id = static_cast<gid_t>(id);
        if (!fields[3].empty())
            entry.members = split(fields[3], ',');
        // The first valid line for the group decides.
        return entry;
    }
    return entry;
}

} // namespace

const AccessPlaces& systemAccessPlaces()
{
    // Fixed: the advice must describe the machine, whatever the environment says.
    static const AccessPlaces places{
        {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}, "/etc/group"};
    return places;
}

Asker thisProcessAsker()
{
    Asker asker;
    const uid_t user = geteuid();
    asker.primaryGroup = getegid();
    // If getpwuid_r fails or finds no entry, userName stays empty and the primary group stays the
    // effective one.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        asker.userName = found->pw_name;
        asker.primaryGroup = found->pw_gid;
    }
    // The first call only asks for the count. If the second call fails, the list is left empty.
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        asker.processGroups.resize(static_cast<std::size_t>(count));
        const int got = getgroups(count, asker.processGroups.data());
        asker.processGroups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    // The effective group is added because getgroups may leave it out; a duplicate does not
    // disturb the find later on.
    asker.processGroups.push_back(getegid());
    return asker;
}

AccessFacts gatherAccessFacts(const AccessPlaces& places, const Asker& asker)
{
    AccessFacts facts;
    facts.userName = asker.userName;
    for (const std::string& folder : places.ruleFolders) {
        const std::string file = folder + "/" + udevRuleName;
        struct stat info {};
        // lstat lets a dangling link count as present; its failing stat below then records it as a
        // mask.
        if (lstat(file.c_str(), &info) != 0)
            continue;
        // The first file of that name decides, as for udev: a real rule, or
        // a mask (a link to /dev/null, an empty file) that hides the others.
        struct stat target {};
        // stat follows the link, so a link to /dev/null (not a regular file) and an empty file
        // (size 0) both end up in maskedBy.
        if (stat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_size > 0)
            facts.ruleFile = file;
        else
            facts.maskedBy = file;
        break;
    }
    const GroupEntry group = findGroup(places.groupFile);
    facts.groupExists = group.found;
    if (group.found) {
        // Membership holds when the group is the user's passwd primary group or the name is on the
        // member list; without a user name, only the primary group can match.
        facts.userInGroup = asker.primaryGroup == group.id
            || (!asker.userName.empty()
                && std::find(group.members.begin(), group.members.end(), asker.userName) != group.members.end());
        facts.processHasGroup
            = std::find(asker.processGroups.begin(), asker.processGroups.end(), group.id) != asker.processGroups.end();
    }
    return facts;
}

std::string permissionAdvice(const AccessFacts& facts)
{
    const std::string reload = "run 'sudo udevadm control --reload' and replug the sign";
    if (!facts.maskedBy.empty())
        return escapeBytes(facts.maskedBy) + " masks the sign's udev rule " + udevRuleName + ": remove it, " + reload;
    if (facts.ruleFile.empty())
        return std::string("the sign's udev rule is not installed: copy ") + udevRuleName + " into /etc/udev/rules.d, "
            + reload;
    const std::string installed = "the udev rule is installed (" + escapeBytes(facts.ruleFile) + ")";
    if (!facts.groupExists)
        return installed + " but there is no group " + signGroupName + ": create it ('sudo groupadd --system "
            + signGroupName + "'), add yourself to it and log in again; or " + reload;
    // $USER stands in for the name in the advice when the passwd lookup gave none.
    const std::string user = facts.userName.empty() ? "$USER" : escapeBytes(facts.userName);
    if (!facts.userInGroup)
        return installed + " and gives the sign to the user at the seat and to group " + signGroupName + ", which "
            + user + " is not in: 'sudo adduser " + user + " " + signGroupName
            + "', then log in again; or, at the seat, replug the sign";
    if (!facts.processHasGroup)
        return installed + " and " + user + " is in group " + signGroupName
            + ", but this session began before that: log in again (or start a shell with 'newgrp " + signGroupName
            + "')";
    // Every earlier check passed, so what is left is a device node created before the rule was
    // there.
    return installed + " and this session is in group " + signGroupName
        + ": the sign was plugged in before the rule came, " + reload;
}

} // namespace betabrite
