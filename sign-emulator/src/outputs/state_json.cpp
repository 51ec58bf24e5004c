/*
 * Serialises the sign's memory as indented JSON and writes it with replaceFile. stateJson builds
 * one object holding every file, the priority file, the run sequence, the labels showing now, the
 * clock and the stored pictures; text files list their pages, each with its shown text, markup and
 * coloured runs. A single ShownRuns object is passed through every file in order, so one cell
 * budget covers the whole document, and pages serialised later lose their runs first.
 */
#include "outputs/state_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "memory/display_names.h"
#include "memory/page_text.h"
#include "memory/sign_characters.h"
#include "outputs/replace_file.h"
#include "show/line_builder.h"
#include "show/sign_show.h"

namespace signemu {
namespace {

// Members stay in the order they are written, the order users know.
using Json = nlohmann::ordered_json;

// The shown text of all pages together is cut past this many cells: a few
// long strings called from thousands of pages would otherwise fill the file
// with billions of characters, and it is rewritten after every transmission.
constexpr std::size_t shownCellBudget = 4 * maxShownCells;

// Names and labels are bytes: each byte is the code point of the same value.
std::string latin1(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Bytes 0x80 to 0xFF become two-byte UTF-8 sequences instead of invalid UTF-8.
    for (const char c : bytes)
        appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

Json colourJson(const Colour& colour) { return colourName(colour); }

// What the page shows now, inserts filled in: each run of one colour and its characters.
class ShownRuns {
public:
    // It keeps references only, so the memory and the time must outlive the object; stateJson
    // holds both on its stack.
    ShownRuns(const SignMemory& memory, const CalendarTime& now) : memory_(memory), now_(now) {}

    // The runs; "runs_cut" set on `page` when the budget ran out inside it.
    Json of(const Page& page, Json& pageJson)
    {
        LineWork work;
        // The limit is one cell past what is left, so a page that needs more than the remaining
        // budget can reveal it.
        work.limit = std::min(maxShownCells, left_ + 1);
        LineBuilder builder(&memory_, memory_.clock, now_, false, work);
        for (const auto& c : page.chars)
            builder.add(c, c.colour);
        const ShownLine line = builder.finish();
        // Example: with 3 cells left and 5 returned, 3 are kept, runs_cut is set and left_ drops
        // to 0, so every later page gets empty runs.
        const std::size_t count = std::min(line.cells.size(), left_);
        if (line.cells.size() > left_)
            pageJson["runs_cut"] = true;
        left_ -= count;
        Json runs = Json::array();
        const Colour* colour = nullptr;
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            const ShownCell& cell = line.cells[i];
            // A picture cell adds no text but still counts against the budget.
            if (cell.picture != nullptr)
                continue; // a picture, no character
            // A run closes when the colour changes: red, red, green gives two runs, the second one
            // flushed after the loop.
            if (colour != nullptr && !(cell.colour == *colour)) {
                runs.push_back(Json{{"colour", colourJson(*colour)}, {"text", text}});
                text.clear();
            }
            // Points into line.cells, which lives until the function returns.
            colour = &cell.colour;
            text += shownUtf8(static_cast<unsigned char>(cell.ch), memory_.model);
        }
        if (colour != nullptr)
            runs.push_back(Json{{"colour", colourJson(*colour)}, {"text", text}});
        return runs;
    }

private:
    const SignMemory& memory_;
    const CalendarTime& now_;
    std::size_t left_ = shownCellBudget;
};

Json pageJson(const Page& page, SignModel model, ShownRuns& shown)
{
    Json json{{"position", latin1(positionName(page.position))}, {"mode", latin1(page.mode)},
        {"mode_name", latin1(modeName(page.mode))}, {"text", pageShownText(page.chars, model)},
        {"markup", pageShownMarkup(page.chars, model)}};
    // With ordered_json, a runs_cut that of() adds to the page lands before runs.
    json["runs"] = shown.of(page, json);
    return json;
}

void addTextFile(Json& json, const MemoryFile& file, SignModel model, ShownRuns& shown)
{
    json["start"] = latin1(file.startTime);
    json["stop"] = latin1(file.stopTime);
    // The first page's settings repeated at file level: what a quick check usually wants.
    if (file.pages.empty()) {
        json["text"] = "";
        json["position"] = nullptr;
        json["mode"] = nullptr;
        json["colour"] = nullptr;
    } else {
        const Page& first = file.pages.front();
        std::string text;
        // text joins every page, while position, mode and colour below come from the first page
        // only.
        for (const auto& page : file.pages)
            text += pageShownText(page.chars, model);
        json["text"] = text;
        json["position"] = latin1(positionName(first.position));
        json["mode"] = latin1(first.mode);
        // Null when the first page has no characters.
        json["colour"] = first.chars.empty() ? Json(nullptr) : colourJson(first.chars.front().colour);
    }
    Json pages = Json::array();
    for (const auto& page : file.pages)
        pages.push_back(pageJson(page, model, shown));
    json["pages"] = std::move(pages);
}

Json fileJson(const MemoryFile& file, SignModel model, ShownRuns& shown)
{
    // The one-byte label is read as a view of length 1, so any byte value, zero included, becomes
    // exactly one character.
    Json json{{"label", latin1(std::string_view(&file.label, 1))}, {"type", fileTypeName(file.type)},
        {"size", file.size}, {"protection", file.locked ? "locked" : "unlocked"}};
    if (file.type == FileType::string) {
        json["text"] = pageShownText(file.chars, model);
        json["markup"] = pageShownMarkup(file.chars, model);
    } else if (file.type == FileType::dots) {
        json["rows"] = file.rows;
        json["columns"] = file.columns;
        Json rows = Json::array();
        for (unsigned r = 0; r < file.rows; ++r) {
            std::string row;
            for (unsigned c = 0; c < file.columns; ++c)
                row += static_cast<char>('0' + file.pixels[static_cast<std::size_t>(r) * file.columns + c]);
            rows.push_back(std::move(row));
        }
        json["pixels"] = std::move(rows);
    } else {
        // Every other type is handled as a paged text file and draws on the shared budget.
        addTextFile(json, file, model, shown);
    }
    return json;
}

std::string twoDigits(int value)
{
    char text[4];
    // The remainder keeps the text within the 4-byte buffer: 2024 would print as 24.
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

Json clockJson(const SignMemory& memory, const CalendarTime& now)
{
    // The year is written in full; only month to second are padded to two digits.
    return Json{{"date", std::to_string(now.year) + "-" + twoDigits(now.month) + "-" + twoDigits(now.day)},
        {"time", twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second)},
        {"day", dateText(now, '9')}, {"format", memory.clock.twentyFourHour ? "24-hour" : "12-hour"}};
}

Json storedPicturesJson(const SignMemory& memory)
{
    Json pictures = Json::array();
    for (const auto& [name, picture] : memory.storedPictures) {
        // Command 'K' is labelled rgb dots and any other command large dots.
        pictures.push_back(Json{{"name", latin1(name)}, {"kind", picture.command == 'K' ? "rgb dots" : "large dots"},
            {"rows", picture.rows}, {"columns", picture.columns}, {"bytes", picture.data.size()}});
    }
    return pictures;
}

} // namespace

std::string stateJson(const SignMemory& memory, std::time_t hostNow)
{
    // One sign time, taken from the host time, serves both the runs and the clock section.
    const CalendarTime now = clockAt(memory.clock, hostNow);
    ShownRuns shown(memory, now);
    Json json;
    Json files = Json::array();
    // Files take the budget in the order the container yields them.
    for (const auto& [label, file] : memory.files)
        files.push_back(fileJson(file, memory.model, shown));
    json["files"] = std::move(files);
    // The priority file comes after the files, so it gets only the budget they left.
    json["priority"] = memory.priority ? fileJson(*memory.priority, memory.model, shown) : Json(nullptr);
    json["run_sequence"] = Json{{"kind", latin1(std::string_view(&memory.sequence.kind, 1))},
        {"protection", memory.sequence.locked ? "locked" : "unlocked"}, {"labels", latin1(memory.sequence.labels)}};
    std::string showing;
    // The labels of the show list now are joined into one string.
    for (const auto& entry : showList(memory, hostNow))
        showing += entry.label;
    json["showing"] = latin1(showing);
    json["clock"] = clockJson(memory, now);
    json["speaker"] = memory.speakerOn;
    json["model"] = modelName(memory.model);
    json["stored_pictures"] = storedPicturesJson(memory);
    // Every string above is UTF-8 by construction; `replace` keeps a slip from throwing.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool writeStateJson(const std::string& path, const SignMemory& memory, std::string& error)
{
    return replaceFile(path, stateJson(memory, std::time(nullptr)), error);
}

} // namespace signemu
