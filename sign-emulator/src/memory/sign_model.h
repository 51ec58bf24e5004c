#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace signemu {

// Sign models differ in the characters above 0x7F they have and in how their
// character sets look on a 7-row face; --model picks one.
enum class SignModel : unsigned char {
    prism,   // BetaBrite Prism, the sign marqueon drives (the default)
    bb1036,  // BetaBrite 1036, Premiere 9000, Eclipse: the pictographs in the printed order
    classic, // BetaBrite Classic (Alpha 1.0): no pictographs, few character sets
};

inline constexpr SignModel defaultModel = SignModel::prism;

// "prism", "1036", "classic".
std::string modelName(SignModel model);
std::optional<SignModel> modelFromName(std::string_view name);
// The names, for messages: "prism, 1036 or classic".
std::string modelNames();

// Whether a running sign of this model hands what is left of its memory pool
// to the first file of its table, so that a read of the table (F$) lists that
// file larger than it was configured. Seen on a BetaBrite Classic only; the
// others list the sizes they were given.
bool firstFileTakesTheRest(SignModel model);

} // namespace signemu
