/*
 * Checks that a text is exactly one JSON value with only blanks around it, by recursive descent
 * over a cursor into a borrowed view. wellFormed is the entry. It hands the first value to value,
 * which looks at one character to choose members, elements, string, word or number. Each reader
 * moves the shared cursor at_ forward and returns false at the first byte it refuses. Strings are
 * stricter than JSON requires, and nesting has a depth limit. The cursor is never rewound, so only
 * the first wellFormed call on an object reads from the start.
 */
#pragma once

// A strict reader for the state JSON: scripts parse the file with real JSON
// parsers, so anything this refuses would break them.

#include <cstddef>
#include <string_view>

namespace signemu::fuzzing {

class JsonCheck {
public:
    explicit JsonCheck(std::string_view text) : text_(text) {}

    // One value and nothing but white space around it.
    bool wellFormed()
    {
        skipBlanks();
        // A trailing value, as in "1 2", fails here because the cursor stops at the 2, not at the
        // end.
        if (!value(0))
            return false;
        skipBlanks();
        return at_ == text_.size();
    }

private:
    // The state file nests a few levels; far deeper means a runaway writer.
    static constexpr int deepest = 16;

    bool value(int depth)
    {
        // Depth counts containers entered from the top value at 0, so a value at depth 17 fails.
        // Running out of text also fails, which makes an empty or all-blank input ill formed.
        if (depth > deepest || at_ >= text_.size())
            return false;
        switch (text_[at_]) {
        case '{':
            return members(depth);
        case '[':
            return elements(depth);
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            // Any other first byte goes to number, which refuses it because it finds no digit.
            return number();
        }
    }

    bool members(int depth)
    {
        ++at_;
        skipBlanks();
        if (take('}'))
            return true;
        // Keys must be quoted strings. Pairs repeat while a comma follows, so in {"a":1,} the
        // trailing comma fails when string() meets the brace.
        do {
            skipBlanks();
            if (!string())
                return false;
            skipBlanks();
            if (!take(':'))
                return false;
            skipBlanks();
            if (!value(depth + 1))
                return false;
            skipBlanks();
        } while (take(','));
        return take('}');
    }

    bool elements(int depth)
    {
        ++at_;
        skipBlanks();
        if (take(']'))
            return true;
        do {
            skipBlanks();
            // After a trailing comma, as in [1,], the bracket reaches number() and fails.
            if (!value(depth + 1))
                return false;
            skipBlanks();
        } while (take(','));
        return take(']');
    }

    bool string()
    {
        if (!take('"'))
            return false;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            // Only a closing quote returns true; text that ends first fails.
            if (c == '"')
                return true;
            // The writer escapes every byte outside printable ASCII.
            if (c < 0x20 || c >= 0x7F)
                return false;
            // escape() consumes the byte after the backslash, so an escaped quote does not end the
            // string.
            if (c == '\\' && !escape())
                return false;
        }
        return false;
    }

    bool escape()
    {
        if (at_ >= text_.size())
            return false;
        const char c = text_[at_++];
        if (c == 'u') {
            // Exactly four hex digits of either case; the value they spell is not examined.
            for (int i = 0; i < 4; ++i) {
                if (at_ >= text_.size() || !isHexDigit(text_[at_++]))
                    return false;
            }
            return true;
        }
        // Otherwise only the eight single-character escapes pass, so \x fails.
        return std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos;
    }

    bool number()
    {
        take('-');
        // A lone 0 takes no further digits, so "01" stops after the 0 and wellFormed then refuses
        // the 1.
        if (take('0')) {
            // No leading zeros.
        } else if (!digits()) {
            return false;
        }
        // A dot needs at least one digit after it, so "1." fails. An exponent takes an optional
        // sign and then at least one digit.
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            return digits();
        }
        return true;
    }

    bool digits()
    {
        const std::size_t from = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > from;
    }

    bool word(std::string_view expected)
    {
        // substr clamps at the end, so a truncated "tru" compares unequal instead of throwing.
        if (text_.substr(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }

    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void skipBlanks()
    {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }

    static bool isHexDigit(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    }

    // Borrows the caller's characters, which must outlive the check.
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace signemu::fuzzing
