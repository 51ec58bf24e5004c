/*
 * Maps each sign model to its short command-line name and back, with both lookups scanning one
 * table in order; firstFileTakesTheRest is true only for the classic model.
 */
#include "memory/sign_model.h"

#include <array>
#include <utility>

namespace signemu {
namespace {

constexpr std::array<std::pair<SignModel, std::string_view>, 3> names{{
    {SignModel::prism, "prism"},
    {SignModel::bb1036, "1036"},
    {SignModel::classic, "classic"},
}};

} // namespace

std::string modelName(SignModel model)
{
    for (const auto& [each, name] : names) {
        if (each == model)
            return std::string(name);
    }
    // An enum value missing from the table falls back to the default model's name.
    return "prism";
}

std::optional<SignModel> modelFromName(std::string_view name)
{
    for (const auto& [each, known] : names) {
        if (known == name)
            return each;
    }
    // Matching is exact, so an empty name, different case or an unlisted name gives nullopt.
    return std::nullopt;
}

std::string modelNames() { return "prism, 1036 or classic"; }

bool firstFileTakesTheRest(SignModel model) { return model == SignModel::classic; }

} // namespace signemu
