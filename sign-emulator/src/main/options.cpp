/*
 * Turns the option table into getopt_long's arrays, runs it over the arguments, and turns the same
 * table into --help's text. Each entry gets the long-option code 0x100 plus its index, and
 * entryFor maps any returned code, long or short, back to its entry, whose `take` checks and
 * stores the value. Anything getopt_long refuses is explained by refusal from the code, optopt and
 * the refused word. The help side wraps the synopsis and each entry's paragraph to 79 columns.
 */
#include "main/options.h"

#include <getopt.h>

#include <string_view>

#include "common/byte_escape.h"
#include "main/option_table.h"

namespace signemu {
namespace {

// getopt_long's code for the table's entry `index`: past every character.
constexpr int firstTableCode = 0x100;

// Built in table order with a null flag pointer, so getopt_long returns each entry's code instead
// of storing it; the all-zero entry at the end is the terminator getopt_long needs to find the
// array's end.
std::vector<option> longOptions()
{
    std::vector<option> options;
    const auto& table = optionTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        options.push_back(option{table[i].name, table[i].valueName ? required_argument : no_argument, nullptr,
            firstTableCode + static_cast<int>(i)});
    }
    options.push_back(option{nullptr, 0, nullptr, 0});
    return options;
}

// With the present table only -h has a letter and it takes no value, so the result is ":h"; a
// letter whose entry takes a value gets a ':' after it.
std::string shortOptions()
{
    // The leading colon: a missing value is reported as ':', apart from an unknown option.
    std::string letters = ":";
    for (const OptionEntry& entry : optionTable()) {
        if (entry.shortName != 0) {
            letters += entry.shortName;
            if (entry.valueName)
                letters += ':';
        }
    }
    return letters;
}

// Long codes are found by index, short letters by search. The `code != 0` test keeps entries
// without a letter (shortName 0) from ever matching; with the present table, getopt_long's own '?'
// and ':' find nothing and give nullptr.
const OptionEntry* entryFor(int code)
{
    const auto& table = optionTable();
    if (code >= firstTableCode && code < firstTableCode + static_cast<int>(table.size()))
        return &table[static_cast<std::size_t>(code - firstTableCode)];
    for (const OptionEntry& entry : table) {
        if (code != 0 && entry.shortName == code)
            return &entry;
    }
    return nullptr;
}

std::string spelled(const OptionEntry& entry) { return std::string("--") + entry.name; }

// What went wrong with the argument getopt_long just refused.
std::string refusal(int code, int failedCode, const std::string& argument)
{
    const OptionEntry* entry = entryFor(failedCode);
    if (code == ':' && entry)
        return spelled(*entry) + " needs a value";
    if (entry && !entry->valueName && argument.find('=') != std::string::npos)
        return spelled(*entry) + " takes no value";
    if (argument.rfind("--", 0) == 0 && argument.size() > 2) {
        // The name as typed, up to any '='. Without '=' find gives npos, and npos minus 2 is far
        // past the end, so substr takes the rest: '--snap' gives 'snap'.
        const std::string_view typed = std::string_view(argument).substr(2, argument.find('=') - 2);
        std::string candidates;
        for (const OptionEntry& each : optionTable()) {
            if (std::string_view(each.name).rfind(typed, 0) == 0)
                candidates += (candidates.empty() ? "" : ", ") + spelled(each);
        }
        // A comma means two or more candidates: '--snap' matches --snapshot, --snapshot-strip and
        // --snapshot-whole and is called ambiguous. One candidate or none falls through to
        // unknown.
        if (candidates.find(',') != std::string::npos)
            return "ambiguous option '" + escapeBytes(argument) + "' (" + candidates + ")";
    }
    // A short option is named by its letter alone, so '-hx' reports '-x', not the whole word.
    if (argument.rfind("--", 0) != 0 && failedCode != 0)
        return "unknown argument '-" + escapeByte(static_cast<char>(failedCode)) + "'";
    return "unknown argument '" + escapeBytes(argument) + "'";
}

// Wraps `text` into lines of at most `width` columns, each after `indent` blanks
// (the first line's indent is the caller's).
std::string wrapped(const std::string& text, std::size_t indent, std::size_t firstColumn, std::size_t width = 79)
{
    std::string out;
    std::size_t column = firstColumn;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::size_t length = end - start;
        // A word starts a new line only when the line already holds one (column past indent) and
        // the word with its blank would pass `width`, so a word longer than the width stays whole
        // on its own line. The first word after an indent gets no leading blank.
        if (column > indent && column + 1 + length > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out.append(text, start, length);
        column += length;
        start = end + 1;
    }
    return out;
}

std::string synopsis()
{
    const std::string lead = "Usage: sign-emulator";
    std::string words;
    for (const OptionEntry& entry : optionTable()) {
        if (entry.inSynopsis)
            words += std::string(words.empty() ? "" : " ") + "[" + spelled(entry)
                + (entry.valueName ? std::string(" ") + entry.valueName : "") + "]";
    }
    // Brackets hold together: wrap on the blanks between them only.
    std::string out = lead;
    std::size_t column = lead.size();
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find("] [", start);
        // end + 1 keeps the closing bracket in this piece, and start = end + 1 below skips the
        // blank, so the next piece begins at its '['. Continuation lines start at the lead's
        // width, 20 columns.
        end = end == std::string::npos ? words.size() : end + 1;
        const std::size_t length = end - start;
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\n" + a temporary at -O3.
        if (column + 1 + length > 79) {
            out += '\n';
            out.append(lead.size(), ' ');
            column = lead.size();
        }
        out += ' ';
        out.append(words, start, length);
        column += 1 + length;
        start = end + 1;
    }
    return out + "\n";
}

constexpr std::size_t helpColumn = 22;

std::string optionLine(const OptionEntry& entry)
{
    // Lettered options start '  -h, ', the others two blanks, except information options without a
    // letter, which get six so their names line up with lettered ones.
    std::string left = entry.shortName ? std::string("  -") + entry.shortName + ", " : std::string("  ");
    if (!entry.shortName && !entry.inSynopsis)
        left = "      ";
    left += spelled(entry);
    if (entry.valueName)
        left += std::string(" ") + entry.valueName;
    // A name that leaves fewer than two blanks before column 22 pushes the help to the next line:
    // '  --socket PATH' is 15 wide and is padded to 22, while '  --busy-after-config MS' is 24
    // wide and breaks.
    if (left.size() + 2 > helpColumn)
        left += "\n" + std::string(helpColumn, ' ');
    else
        left.resize(helpColumn, ' ');
    return left + wrapped(entry.help, helpColumn, helpColumn) + "\n";
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error)
{
    // getopt_long takes writable char pointers and reorders them, so the words are copied into
    // owned strings and argv points into those; the program name goes first because scanning
    // starts at argv[1].
    std::vector<std::string> words{"sign-emulator"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto options = longOptions();
    const std::string letters = shortOptions();
    Options parsed;
    // 0, not 1: getopt_long starts afresh, whoever parsed before.
    optind = 0;
    // Keeps getopt_long silent, so refusal writes the only message.
    opterr = 0;
    const int count = static_cast<int>(words.size());
    for (;;) {
        const int code = getopt_long(count, argv.data(), letters.c_str(), options.data(), nullptr);
        if (code == -1)
            break;
        const OptionEntry* entry = entryFor(code);
        if (!entry) {
            // argv, not words: getopt_long moves the words that are not options to the end.
            error = refusal(code, optopt, argv[static_cast<std::size_t>(optind - 1)]);
            return std::nullopt;
        }
        // Options without a value have a null optarg, passed on as the empty string.
        if (!entry->take(parsed, optarg ? optarg : "", error))
            return std::nullopt;
    }
    // Non-option words, moved to the end by getopt_long, are refused: the program takes no
    // operands.
    if (optind < count) {
        error = "unknown argument '" + escapeBytes(argv[static_cast<std::size_t>(optind)]) + "'";
        return std::nullopt;
    }
    // Checked after the loop, so --rfc2217 may come before or after --tcp.
    if (parsed.rfc2217 && !parsed.tcp) {
        error = "--rfc2217 is a mode of the TCP face: give --tcp [HOST:]PORT too";
        return std::nullopt;
    }
    return parsed;
}

std::string usageText()
{
    std::string text = synopsis()
        + "       sign-emulator [--socket PATH] --print-env\n"
          "       sign-emulator --help | --version\n"
          "\n"
          "An emulated LED sign: listens on a Unix socket for what marqueon sends and\n"
          "shows it in a window (or, with --headless, only in its log).\n"
          "\n";
    for (const OptionEntry& entry : optionTable())
        text += optionLine(entry);
    return text
        + "\n"
          "Exit status: 0 done, 1 could not start or run, 2 bad command line.\n"
          "Export BETABRITE_SIGN_SOCKET=<the path it prints> before running marqueon,\n"
          "or: eval \"$(sign-emulator --print-env)\"\n"
          "Full documentation: man sign-emulator\n";
}

std::string tryHelpText() { return "Try 'sign-emulator --help' for more information.\n"; }

std::string versionText()
{
    // Adjacent literals and MARQUEON_VERSION join into one literal at compile time, so that macro
    // must expand to a string literal.
    return "sign-emulator (marqueon) " MARQUEON_VERSION "\n"
           "Copyright (c) 2026 The marqueon developers\n"
           "License: MIT <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace signemu
