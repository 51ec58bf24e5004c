/*
 * Writes the sign's memory as indented JSON built by hand. stateJson walks the files, and fileJson
 * gives each one its settings. For text files it adds a summary of the first page and then every
 * page, and pageJson splits each page into runs of one colour. Every string goes through quoted,
 * which escapes it byte by byte. writeStateJson hands the finished text to replaceFile.
 */
#include "state_json.h"

#include "replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace signemu {
namespace {

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string pageJson(const Page& page)
{
    std::string runs;
    std::size_t i = 0;
    while (i < page.chars.size()) {
        std::size_t end = i;
        std::string text;
        // A run lasts while each character's colour equals the run's first. Red "AB" followed by
        // green "C" gives two runs.
        while (end < page.chars.size() && page.chars[end].colour == page.chars[i].colour)
            text += page.chars[end++].ch;
        if (!runs.empty())
            runs += ", ";
        runs += "{\"colour\": " + quoted(colourName(page.chars[i].colour)) + ", \"text\": " + quoted(text) + "}";
        i = end;
    }
    return "{\"position\": " + quoted(positionName(page.position)) + ", \"mode\": " + quoted(page.mode)
        + ", \"mode_name\": " + quoted(modeName(page.mode)) + ", \"text\": " + quoted(pageText(page)) + ", \"runs\": ["
        + runs + "]}";
}

std::string fileJson(const MemoryFile& file)
{
    std::string json = "    {\"label\": " + quoted(std::string(1, file.label))
        + ", \"type\": " + quoted(fileTypeName(file.type)) + ", \"size\": " + std::to_string(file.size)
        + ", \"protection\": " + quoted(file.locked ? "locked" : "unlocked");
    // Files that are not text end here, with no times or pages.
    if (file.type != FileType::text)
        return json + "}";
    json += ", \"start\": " + quoted(file.startTime) + ", \"stop\": " + quoted(file.stopTime);
    // The first page's settings repeated at file level: what a quick check usually wants.
    if (file.pages.empty()) {
        // An empty text file still gets every key, with null where there is no first page to take
        // a value from.
        json += ", \"text\": \"\", \"position\": null, \"mode\": null, \"colour\": null";
    } else {
        const Page& first = file.pages.front();
        std::string text;
        // The file-level text joins all pages with no separator, not only the first page.
        for (const auto& page : file.pages)
            text += pageText(page);
        json += ", \"text\": " + quoted(text) + ", \"position\": " + quoted(positionName(first.position))
            + ", \"mode\": " + quoted(first.mode) + ", \"colour\": "
            + (first.chars.empty() ? std::string("null") : quoted(colourName(first.chars.front().colour)));
    }
    json += ",\n     \"pages\": [";
    for (std::size_t i = 0; i < file.pages.size(); ++i)
        json += (i ? ",\n       " : "\n       ") + pageJson(file.pages[i]);
    return json + "]}";
}

} // namespace

std::string stateJson(const SignMemory& memory)
{
    std::string json = "{\n  \"files\": [";
    bool first = true;
    // std::map iterates in ascending label order, so files come out in the same order on every
    // write. `first` puts commas only between entries.
    for (const auto& [label, file] : memory.files) {
        json += first ? "\n" : ",\n";
        json += fileJson(file);
        first = false;
    }
    return json + "\n  ]\n}\n";
}

bool writeStateJson(const std::string& path, const SignMemory& memory, std::string& error)
{
    return replaceFile(path, stateJson(memory), error);
}

} // namespace signemu
