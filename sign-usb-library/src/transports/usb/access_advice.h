// What to do about a sign whose device node we may not open: only the advice
// that fits this machine and this user.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace betabrite {

// The sign's udev rule, as installed.
inline constexpr const char* udevRuleName = "70-betabrite-sign.rules";
// The group the rule gives the sign to, besides the user at the seat.
inline constexpr const char* signGroupName = "plugdev";

// Where the facts are read from. The library always uses systemAccessPlaces();
// the tests hand in folders and files of their own.
struct AccessPlaces {
    // The folders udev reads rules from, the one that wins first: a file of
    // the same name in an earlier folder overrides (or, as a link to
    // /dev/null or empty, masks) the later ones.
    std::vector<std::string> ruleFolders;
    std::string groupFile;
};
const AccessPlaces& systemAccessPlaces();

// Who asks: the user's name and primary group, and the groups the process
// carries now (fixed when the session began).
struct Asker {
    std::string userName;
    gid_t primaryGroup = 0;
    std::vector<gid_t> processGroups;
};
Asker thisProcessAsker();

struct AccessFacts {
    std::string ruleFile; // where udev finds our rule; empty when it does not
    std::string maskedBy; // a file that masks it, when one does
    bool groupExists = false;
    bool userInGroup = false;     // by the group file, or as the primary group
    bool processHasGroup = false; // the process carries the group now
    std::string userName;
};

AccessFacts gatherAccessFacts(const AccessPlaces& places, const Asker& asker);

// What follows "permission denied on NODE; ": only what applies.
std::string permissionAdvice(const AccessFacts& facts);

} // namespace betabrite
