/*
 * Reads every byte of a file into a string; a file that cannot be opened yields empty.
 */
#include "file_content.h"

#include <fstream>
#include <sstream>

namespace test_support {

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str();
}

} // namespace test_support
