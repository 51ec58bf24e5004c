// One-line explanations on standard error when the sign cannot be reached.
#pragma once

#include <string_view>

namespace betabrite {

void tellReason(std::string_view line);

} // namespace betabrite
