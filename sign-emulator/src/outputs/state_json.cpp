#include "outputs/state_json.h"

#include "memory/display_names.h"
#include "memory/page_text.h"
#include "outputs/replace_file.h"
#include "show/sign_show.h"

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
        while (end < page.chars.size() && page.chars[end].colour == page.chars[i].colour)
            text += page.chars[end++].ch;
        if (!runs.empty())
            runs += ", ";
        runs += "{\"colour\": " + quoted(colourName(page.chars[i].colour)) + ", \"text\": " + quoted(text) + "}";
        i = end;
    }
    return "{\"position\": " + quoted(positionName(page.position)) + ", \"mode\": " + quoted(page.mode)
        + ", \"mode_name\": " + quoted(modeName(page.mode)) + ", \"text\": " + quoted(pageText(page))
        + ", \"markup\": " + quoted(pageMarkup(page)) + ", \"runs\": [" + runs + "]}";
}

std::string fileJson(const MemoryFile& file)
{
    std::string json = "    {\"label\": " + quoted(std::string(1, file.label))
        + ", \"type\": " + quoted(fileTypeName(file.type)) + ", \"size\": " + std::to_string(file.size)
        + ", \"protection\": " + quoted(file.locked ? "locked" : "unlocked");
    if (file.type == FileType::string) {
        Page shown;
        shown.chars = file.chars;
        return json + ", \"text\": " + quoted(pageText(shown)) + ", \"markup\": " + quoted(pageMarkup(shown)) + "}";
    }
    if (file.type == FileType::dots) {
        json += ", \"rows\": " + std::to_string(file.rows) + ", \"columns\": " + std::to_string(file.columns)
            + ", \"pixels\": [";
        for (unsigned r = 0; r < file.rows; ++r) {
            std::string row;
            for (unsigned c = 0; c < file.columns; ++c)
                row += static_cast<char>('0' + file.pixels[static_cast<std::size_t>(r) * file.columns + c]);
            json += (r ? ", " : "") + quoted(row);
        }
        return json + "]}";
    }
    json += ", \"start\": " + quoted(file.startTime) + ", \"stop\": " + quoted(file.stopTime);
    // The first page's settings repeated at file level: what a quick check usually wants.
    if (file.pages.empty()) {
        json += ", \"text\": \"\", \"position\": null, \"mode\": null, \"colour\": null";
    } else {
        const Page& first = file.pages.front();
        std::string text;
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

std::string twoDigits(int value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

} // namespace

std::string stateJson(const SignMemory& memory, std::time_t hostNow)
{
    std::string json = "{\n  \"files\": [";
    bool first = true;
    for (const auto& [label, file] : memory.files) {
        json += first ? "\n" : ",\n";
        json += fileJson(file);
        first = false;
    }
    json += "\n  ],\n  \"priority\": " + (memory.priority ? "\n" + fileJson(*memory.priority) : std::string("null"));
    json += ",\n  \"run_sequence\": {\"kind\": " + quoted(std::string(1, memory.sequence.kind))
        + ", \"protection\": " + quoted(memory.sequence.locked ? "locked" : "unlocked")
        + ", \"labels\": " + quoted(memory.sequence.labels) + "}";
    std::string showing;
    for (const auto& entry : showList(memory, hostNow))
        showing += entry.label;
    json += ",\n  \"showing\": " + quoted(showing);
    const CalendarTime now = clockAt(memory.clock, hostNow);
    json += ",\n  \"clock\": {\"date\": "
        + quoted(std::to_string(now.year) + "-" + twoDigits(now.month) + "-" + twoDigits(now.day))
        + ", \"time\": " + quoted(twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second))
        + ", \"day\": " + quoted(dateText(now, '9'))
        + ", \"format\": " + quoted(memory.clock.twentyFourHour ? "24-hour" : "12-hour") + "}";
    json += ",\n  \"speaker\": " + std::string(memory.speakerOn ? "true" : "false");
    json += ",\n  \"stored_pictures\": [";
    first = true;
    for (const auto& [name, picture] : memory.storedPictures) {
        json += (first ? "" : ", ") + std::string("{\"name\": ") + quoted(name)
            + ", \"kind\": " + quoted(picture.command == 'K' ? "rgb dots" : "large dots")
            + ", \"rows\": " + std::to_string(picture.rows) + ", \"columns\": " + std::to_string(picture.columns)
            + ", \"bytes\": " + std::to_string(picture.data.size()) + "}";
        first = false;
    }
    return json + "]\n}\n";
}

bool writeStateJson(const std::string& path, const SignMemory& memory, std::string& error)
{
    return replaceFile(path, stateJson(memory, std::time(nullptr)), error);
}

} // namespace signemu
