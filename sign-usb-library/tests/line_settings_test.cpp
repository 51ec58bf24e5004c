// How the settings of a sign on a line are read: formats and schemes in any case, as users of
// other serial tools type them, and BETABRITE_SIGN_VERIFY's one set of words.
#include "settings/line_settings.h"
#include "settings/settings.h"
#include "sign_settings.h"
#include "stderr_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One format case: the text as given, the fields it must parse to, and how text() shows it
// afterwards.
struct Format {
    std::string text;
    unsigned dataBits;
    char parity;
    unsigned stopBits;
    std::string shown;
};

// Parity letters may be typed in either case; they are stored and shown in upper case, while the
// speed and the digits are shown unchanged.
TEST(LineSettingsText, FormatInAnyCase)
{
    const Format formats[] = {
        {"9600,8n1", 8, 'N', 1, "9600,8N1"},
        {"4800,7e2", 7, 'E', 2, "4800,7E2"},
        {"1200,7o1", 7, 'O', 1, "1200,7O1"},
        {"9600,7E1", 7, 'E', 1, "9600,7E1"},
    };
    for (const Format& format : formats) {
        std::string error;
        const auto line = betabrite::parseLineSettings(format.text, error);
        ASSERT_TRUE(line) << format.text << ": " << error;
        EXPECT_EQ(line->dataBits, format.dataBits) << format.text;
        EXPECT_EQ(line->parity, format.parity) << format.text;
        EXPECT_EQ(line->stopBits, format.stopBits) << format.text;
        EXPECT_EQ(line->text(), format.shown) << format.text;
    }
    std::string error;
    // An unknown parity letter is refused; the error text is not checked here.
    EXPECT_FALSE(betabrite::parseLineSettings("9600,7x1", error));
}

TEST(LineAddressText, SchemeInAnyCase)
{
    using Kind = betabrite::LineAddress::Kind;
    const std::pair<std::string, Kind> addresses[] = {
        {"socket://sign:10001", Kind::socket},
        {"SOCKET://sign:10001", Kind::socket},
        {"Socket://sign:10001", Kind::socket},
        {"rfc2217://sign:2217", Kind::rfc2217},
        {"Rfc2217://sign:2217", Kind::rfc2217},
        {"RFC2217://sign:2217", Kind::rfc2217},
    };
    for (const auto& [text, kind] : addresses) {
        std::string error;
        const auto address = betabrite::parseLineAddress(text, error);
        ASSERT_TRUE(address) << text << ": " << error;
        EXPECT_EQ(address->kind, kind) << text;
        EXPECT_EQ(address->host, "sign") << text;
        EXPECT_EQ(address->text, text) << "reason lines show it as it was given";
    }
}

// Every value the documentation lists, in mixed case; anything else is refused with one line
// that lists exactly those values.
TEST(VerifySetting, TakesOneSetOfWordsInAnyCase)
{
    // Clears every sign variable first and then names a line, so that BETABRITE_SIGN_VERIFY is the
    // only thing that changes between cases.
    unsetSignSettings();
    setenv("BETABRITE_SIGN_LINE", "/dev/ttyUSB0", 1);
    const std::pair<const char*, bool> accepted[] = {
        {"1", true},
        {"yes", true},
        {"YES", true},
        {"true", true},
        {"True", true},
        {"on", true},
        {"oN", true},
        {"0", false},
        {"no", false},
        {"No", false},
        {"false", false},
        {"FALSE", false},
        {"off", false},
        {"Off", false},
    };
    for (const auto& [text, on] : accepted) {
        setenv("BETABRITE_SIGN_VERIFY", text, 1);
        // The capture is made anew for each word, so any output is blamed on the word that caused
        // it.
        StderrCapture output;
        // Every accepted word has to give settings, set verify as expected, and print nothing.
        const auto settings = betabrite::readSettings();
        ASSERT_TRUE(settings) << text << ": " << output.text();
        EXPECT_EQ(settings->verify, on) << text;
        EXPECT_EQ(output.text(), "") << text;
    }
    // Leading and trailing spaces are not trimmed, and single letters, other numbers and
    // near-words are all refused. The message quotes the value exactly as it was given.
    for (const char* text : {"maybe", "2", "y", "n", "enable", " 1", "1 ", "onn"}) {
        setenv("BETABRITE_SIGN_VERIFY", text, 1);
        StderrCapture output;
        EXPECT_FALSE(betabrite::readSettings()) << text;
        EXPECT_EQ(output.text(),
            std::string("betabriteusb: BETABRITE_SIGN_VERIFY must be 1, yes, true or on (read each write back) or 0, "
                        "no, false or off, in any case, not '")
                + text + "'\n");
    }
    // Both variables are removed so that later tests do not read them.
    unsetenv("BETABRITE_SIGN_VERIFY");
    unsetenv("BETABRITE_SIGN_LINE");
}

} // namespace
