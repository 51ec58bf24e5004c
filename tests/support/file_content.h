#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// Every byte of the file; empty when it cannot be read (not written yet).
std::string contentOf(const std::filesystem::path& file);

} // namespace test_support
