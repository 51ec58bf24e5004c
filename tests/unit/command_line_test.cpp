/*
 * Checks how a command line becomes the message text. A whole line, in the way Windows hands it
 * over, goes through splitCommandLine and then formCommandLineText. An argument list that the
 * shell has already split is joined directly. The table cases pin down quoting, empty tokens, the
 * kinds of whitespace and high bytes, so a change in either step shows up as a named case.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "run/command_line_text.h"

namespace {

// Copies the bytes into a std::string so that gtest prints a mismatch as readable text.
std::string asText(const ByteString& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A whole command line as a system hands it over, program path first, and
// the message it gives.
struct WholeLineCase {
    const char* name;
    std::string_view commandLine;
    std::string_view expectedText;
};

class WholeCommandLine : public testing::TestWithParam<WholeLineCase> {};

TEST_P(WholeCommandLine, GivesTheMessage)
{
    const auto& param = GetParam();
    // Both steps run in one expression, so a case fails if either the splitting or the joining
    // changes.
    EXPECT_EQ(asText(formCommandLineText(platform::splitCommandLine(param.commandLine))), param.expectedText);
}

// The lambda names each test after its case. In EmptyTokenThenWord the empty token adds no bytes,
// but the blank between tokens stays, which gives " x". In TextAfterClosingQuoteIsNewToken, "ab"
// and cd become separate tokens and are joined as "ab cd".
INSTANTIATE_TEST_SUITE_P(Table, WholeCommandLine,
    testing::Values(WholeLineCase{"NothingTyped", "marqueon.exe", ""},
        WholeLineCase{"OnlyBlanksTyped", "marqueon.exe   \t ", ""},
        WholeLineCase{"BlanksBetweenWordsCollapse", "marqueon.exe   Hello   World   ", "Hello World"},
        WholeLineCase{"QuotedBlanksKept", "marqueon.exe \"Hello   World\"", "Hello   World"},
        WholeLineCase{"LonePairOfQuotes", "marqueon.exe \"\"", ""},
        WholeLineCase{"EmptyTokenThenWord", "marqueon.exe \"\" x", " x"},
        WholeLineCase{"WordThenEmptyToken", "marqueon.exe x \"\"", "x "},
        WholeLineCase{"TextAfterClosingQuoteIsNewToken", "marqueon.exe \"ab\"cd", "ab cd"},
        WholeLineCase{"QuoteInsideWordIsOrdinary", "marqueon.exe say\"hi\" it's", "say\"hi\" it's"},
        WholeLineCase{"UnclosedQuoteRunsToEnd", "marqueon.exe \"open  end", "open  end"},
        WholeLineCase{"SingleQuoteAtEndMakesNoToken", "marqueon.exe x \"", "x"},
        WholeLineCase{"QuotedProgramPath", "\"C:\\Program Files\\m.exe\" Hi", "Hi"},
        WholeLineCase{"AllWhitespaceKindsSeparate", "m\ta\nb\vc\fd\re", "a b c d e"},
        // 0xA0 is a blank in some code pages; here it is part of the word.
        WholeLineCase{"HighBytesAreNeverWhitespace",
            "m caf\xE9\xA0"
            "bar",
            "caf\xE9\xA0"
            "bar"}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLineTokens, EmptyTokensCountLikeAnyOther)
{
    // Four tokens: m, two empty ones and z. Dropping m and putting one blank between the other
    // three gives "" + " " + "" + " " + "z", that is "  z".
    const auto tokens = platform::splitCommandLine("m \"\" \"\" z");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_TRUE(tokens[1].empty());
    EXPECT_TRUE(tokens[2].empty());
    EXPECT_EQ(asText(formCommandLineText(tokens)), "  z");
}

// On Linux the shell has split the line already: the arguments are joined.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string_view expectedText;
};

class JoinedArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(JoinedArguments, GiveTheMessage)
{
    // Each std::string is made into a ByteString, the type that formCommandLineText takes here.
    std::vector<ByteString> arguments;
    for (const auto& argument : GetParam().arguments) {
        arguments.emplace_back(argument);
    }
    EXPECT_EQ(asText(formCommandLineText(arguments)), GetParam().expectedText);
}

// Arguments are joined with single blanks and kept as they are. {"", "x", ""} gives " x ", while
// one lone empty argument gives "" because there is no second argument to separate it from.
INSTANTIATE_TEST_SUITE_P(Table, JoinedArguments,
    testing::Values(ArgumentsCase{"NoArguments", {"marqueon"}, ""},
        ArgumentsCase{"OneEmptyArgument", {"marqueon", ""}, ""},
        ArgumentsCase{"TwoWords", {"marqueon", "Hello", "World"}, "Hello World"},
        ArgumentsCase{"BlanksInsideAnArgumentKept", {"marqueon", " Hello   World "}, " Hello   World "},
        ArgumentsCase{"EmptyArgumentsKeepTheirBlank", {"marqueon", "", "x", ""}, " x "},
        ArgumentsCase{"BytesUnchanged", {"marqueon", "\xC3\xA9\x80\xFF", "MiXeD"}, "\xC3\xA9\x80\xFF MiXeD"}),
    [](const auto& info) { return info.param.name; });

} // namespace
