#include "memory/sign_memory.h"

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
    if (label == priorityLabel && type == FileType::text)
        return priority ? &*priority : nullptr;
    const auto found = files.find(label);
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

unsigned long poolBytesOf(const MemoryFile& file)
{
    const unsigned long bytes = file.type == FileType::dots ? (file.size >> 8) * (file.size & 0xFFu) : file.size;
    return bytes + fileOverheadBytes;
}

} // namespace signemu
