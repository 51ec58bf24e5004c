#pragma once

#include <string>
#include <string_view>

namespace test_support {

// The bytes as upper-case hex digits, two a byte: how the test sign library
// logs what it was asked to write.
std::string hexOf(std::string_view bytes);

} // namespace test_support
