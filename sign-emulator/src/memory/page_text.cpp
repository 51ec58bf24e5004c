#include "memory/page_text.h"

namespace signemu {

std::string pageText(const Page& page)
{
    std::string text;
    text.reserve(page.chars.size());
    for (const auto& c : page.chars) {
        if (c.insert == Insert::none)
            text += c.ch;
    }
    return text;
}

std::string pageMarkup(const Page& page)
{
    std::string text;
    text.reserve(page.chars.size());
    for (const auto& c : page.chars) {
        switch (c.insert) {
        case Insert::none:
            text += c.ch;
            break;
        case Insert::string:
            text += "{string " + std::string(1, c.ch) + "}";
            break;
        case Insert::picture:
            text += "{picture " + std::string(1, c.ch) + "}";
            break;
        case Insert::time:
            text += "{time}";
            break;
        case Insert::date:
            text += "{date " + std::string(1, c.ch) + "}";
            break;
        }
    }
    return text;
}

} // namespace signemu
