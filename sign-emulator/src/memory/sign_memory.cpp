/*
 * Builds the power-on memory and answers lookups and pool accounting over it. find resolves a
 * label to a file of a given type, sending the priority label to the separate priority file.
 * poolUsed sums every file and stored picture with overhead, and textRoom gives the first
 * configured text file the leftover pool on models that allow it.
 */
#include "memory/sign_memory.h"

#include <algorithm>

namespace signemu {

SignMemory SignMemory::powerOn()
{
    SignMemory memory;
    MemoryFile file;
    file.label = 'A';
    file.size = powerOnFileASize;
    memory.files.emplace(file.label, file);
    // Moved in whole: assigning a literal here trips a false -Wrestrict in
    // GCC 12 at -O3.
    memory.sequence.labels = std::string(1, file.label);
    memory.fileOrder = std::string(1, file.label);
    return memory;
}

const MemoryFile* SignMemory::find(char label, FileType type) const
{
    // Only a text lookup of the priority label reaches the priority file; other types for that
    // label search the map.
    if (label == priorityLabel && type == FileType::text)
        return priority ? &*priority : nullptr;
    const auto found = files.find(label);
    // A type mismatch gives null, so asking for text file 'A' when 'A' is a string file finds
    // nothing.
    return found != files.end() && found->second.type == type ? &found->second : nullptr;
}

unsigned long SignMemory::poolUsed() const
{
    unsigned long used = 0;
    for (const auto& [label, file] : files)
        used += poolBytesOf(file);
    for (const auto& [name, picture] : storedPictures)
        used += picture.data.size() + fileOverheadBytes;
    return used;
}

unsigned SignMemory::textRoom(const MemoryFile& file) const
{
    // The file is compared by address with the front of fileOrder, so only that exact stored file
    // gets the rest of the pool.
    if (file.type != FileType::text || !firstFileTakesTheRest(model) || fileOrder.empty()
        || &file != &files.at(fileOrder.front())) {
        return file.size;
    }
    const unsigned long used = poolUsed();
    // Clamped to zero when the pool is already overcommitted.
    const unsigned long left = used >= poolBytes ? 0 : poolBytes - used;
    return static_cast<unsigned>(
        std::min<unsigned long>(std::max<unsigned long>(file.size, file.data.size()) + left, 0xFFFF));
}

unsigned long poolBytesOf(const MemoryFile& file)
{
    // Rows sit in the high byte and columns in the low one: size 0x0A20 costs 10*32+11=331 bytes.
    if (file.type == FileType::dots)
        return (file.size >> 8) * (file.size & 0xFFu) + fileOverheadBytes;
    // A file holding more than its size counts at what it holds.
    return std::max<unsigned long>(file.size, file.data.size()) + fileOverheadBytes;
}

} // namespace signemu
