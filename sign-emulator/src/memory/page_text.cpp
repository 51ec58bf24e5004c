/*
 * Renders a page's characters in two forms, plain text with inserts dropped and marked text with
 * each insert in braces. Each form comes either as stored bytes or as UTF-8 through the model's
 * shown-character table. One template serves both marked forms, taking how a single character is
 * written as a callable.
 */
#include "memory/page_text.h"

#include "memory/sign_characters.h"

namespace signemu {
namespace {

// Each character as `character` gives it, each insert as {name argument}.
template <typename Character> std::string markup(const std::vector<TextChar>& chars, Character character)
{
    std::string text;
    // One byte per character is only a lower bound; braces and multi-byte UTF-8 can grow the text
    // past it.
    text.reserve(chars.size());
    for (const auto& c : chars) {
        switch (c.insert) {
        case Insert::none:
            character(text, c.ch);
            break;
        case Insert::string:
            text += "{string ";
            character(text, c.ch);
            text += "}";
            break;
        case Insert::picture:
            text += "{picture ";
            character(text, c.ch);
            text += "}";
            break;
        case Insert::time:
            text += "{time}";
            break;
        case Insert::date:
            text += "{date ";
            // The date's argument is a format digit, not a display character, so it is added raw
            // rather than through `character`.
            text += c.ch;
            text += "}";
            break;
        }
    }
    return text;
}

} // namespace

std::string pageText(const Page& page)
{
    std::string text;
    text.reserve(page.chars.size());
    for (const auto& c : page.chars) {
        // Inserts are skipped entirely: characters 'A', 'B' and a time insert give "AB".
        if (c.insert == Insert::none)
            text += c.ch;
    }
    return text;
}

std::string pageMarkup(const Page& page)
{
    return markup(page.chars, [](std::string& text, char c) { text += c; });
}

std::string pageShownText(const std::vector<TextChar>& chars, SignModel model)
{
    std::string text;
    text.reserve(chars.size());
    for (const auto& c : chars) {
        if (c.insert == Insert::none)
            text += shownUtf8(static_cast<unsigned char>(c.ch), model);
    }
    return text;
}

std::string pageShownMarkup(const std::vector<TextChar>& chars, SignModel model)
{
    return markup(
        chars, [model](std::string& text, char c) { text += shownUtf8(static_cast<unsigned char>(c), model); });
}

} // namespace signemu
