#include "jsonread.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace {

/** The one string of the array the text holds, or nothing when ReadJSON refuses the text. */
std::optional<std::string> ReadString(const std::string& strText)
{
    UniValue value;
    if (!ReadJSON(strText, value))
        return std::nullopt;
    EXPECT_TRUE(value.isArray() && value.size() == 1 && value[0].isStr()) << strText;
    return value[0].get_str();
}

/** The escapes with upper-case hex digits. */
std::string UpperHex(std::string str)
{
    for (size_t i = 0; i < str.size(); i++) {
        if (str[i] != 'u')
            str[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(str[i])));
    }
    return str;
}

// Characters of every plane, their edges and the edges around the surrogates: the escape
// (RFC 8259, section 7) and the UTF-8 bytes (RFC 3629) of each.
struct Character {
    const char* pszEscaped;
    const char* pszUTF8;
} const CHARACTERS[] = {
    {"\\u0000", "\0"},
    {"\\u007f", "\x7f"},
    {"\\u0080", "\xc2\x80"},
    {"\\u07ff", "\xdf\xbf"},
    {"\\u0800", "\xe0\xa0\x80"},
    {"\\ud7ff", "\xed\x9f\xbf"},
    {"\\ue000", "\xee\x80\x80"},
    {"\\ufffd", "\xef\xbf\xbd"},
    {"\\uffff", "\xef\xbf\xbf"},
    {"\\ud800\\udc00", "\xf0\x90\x80\x80"},  // U+10000
    {"\\ud83f\\udfff", "\xf0\x9f\xbf\xbf"},  // U+1FFFF
    {"\\ud840\\udc00", "\xf0\xa0\x80\x80"},  // U+20000
    {"\\ud869\\uded6", "\xf0\xaa\x9b\x96"},  // U+2A6D6
    {"\\ud87f\\udfff", "\xf0\xaf\xbf\xbf"},  // U+2FFFF
    {"\\ud880\\udc00", "\xf0\xb0\x80\x80"},  // U+30000
    {"\\ud8bf\\udfff", "\xf0\xbf\xbf\xbf"},  // U+3FFFF
    {"\\ud8c0\\udc00", "\xf1\x80\x80\x80"},  // U+40000
    {"\\ud900\\udc00", "\xf1\x90\x80\x80"},  // U+50000
    {"\\ud940\\udc00", "\xf1\xa0\x80\x80"},  // U+60000
    {"\\ud980\\udc00", "\xf1\xb0\x80\x80"},  // U+70000
    {"\\ud9c0\\udc00", "\xf2\x80\x80\x80"},  // U+80000
    {"\\uda00\\udc00", "\xf2\x90\x80\x80"},  // U+90000
    {"\\uda40\\udc00", "\xf2\xa0\x80\x80"},  // U+A0000
    {"\\uda80\\udc00", "\xf2\xb0\x80\x80"},  // U+B0000
    {"\\udac0\\udc00", "\xf3\x80\x80\x80"},  // U+C0000
    {"\\udb00\\udc00", "\xf3\x90\x80\x80"},  // U+D0000
    {"\\udb40\\udc00", "\xf3\xa0\x80\x80"},  // U+E0000
    {"\\udb40\\uddef", "\xf3\xa0\x87\xaf"},  // U+E01EF
    {"\\udb80\\udc00", "\xf3\xb0\x80\x80"},  // U+F0000
    {"\\udbbf\\udfff", "\xf3\xbf\xbf\xbf"},  // U+FFFFF
    {"\\udbc0\\udc00", "\xf4\x80\x80\x80"},  // U+100000
    {"\\udbff\\udfff", "\xf4\x8f\xbf\xbf"},  // U+10FFFF
};

TEST(JSONReadTest, EveryEscapeReadsAsItsCharacter)
{
    for (const Character& c : CHARACTERS) {
        // U+0000's one byte is a zero: the literal's length counts it.
        const std::string strUTF8 = c.pszUTF8[0] == '\0' ? std::string(1, '\0') : std::string(c.pszUTF8);
        EXPECT_EQ(ReadString("[\"" + std::string(c.pszEscaped) + "\"]"), strUTF8) << c.pszEscaped;
        EXPECT_EQ(ReadString("[\"" + UpperHex(c.pszEscaped) + "\"]"), strUTF8) << c.pszEscaped;
        if (strUTF8 != std::string(1, '\0')) {
            EXPECT_EQ(ReadString("[\"" + strUTF8 + "\"]"), strUTF8) << c.pszEscaped << " raw";
        }
        // Between other text, and twice in a row.
        const std::string strEscaped = c.pszEscaped;
        EXPECT_EQ(ReadString("[\"a" + strEscaped + "b" + strEscaped + strEscaped + "\"]"),
                  "a" + strUTF8 + "b" + strUTF8 + strUTF8)
            << c.pszEscaped;
    }
}

TEST(JSONReadTest, TextsAroundTheEscapes)
{
    const struct Case {
        std::string strText;
        std::optional<std::string> strRead; // nothing: refused
    } cases[] = {
        // An escaped backslash makes the "u" plain text: nothing to join.
        {"[\"\\\\ud840\\\\udc00\"]", std::string("\\ud840\\udc00")},
        {"[\"\\\\\\ud840\\udc00\"]", std::string("\\\xf0\xa0\x80\x80")},
        {"[\"\\ud840\\\\udc00\"]", std::nullopt},
        {"[\"\\\"\\ud840\\udc00\\\"\"]", std::string("\"\xf0\xa0\x80\x80\"")},
        // The other escapes pass unchanged.
        {"[\"\\b\\f\\n\\r\\t\\/\\u0041\"]", std::string("\b\f\n\r\t/A")},
        // Lone and mismatched surrogates name no character.
        {"[\"\\ud840\"]", std::nullopt},
        {"[\"\\udc00\"]", std::nullopt},
        {"[\"\\udc00\\ud840\"]", std::nullopt},
        {"[\"\\ud840\\ud840\\udc00\"]", std::nullopt},
        {"[\"\\ud840x\\udc00\"]", std::nullopt},
        {"[\"\\ud840\\u0041\"]", std::nullopt},
        {"[\"\\ud840\\n\"]", std::nullopt},
        {"[\"\\ud840\\udc0\"]", std::nullopt},
        {"[\"\\ud840\\", std::nullopt},
        // Malformed escapes stay the reader's to refuse.
        {"[\"\\u00zz\"]", std::nullopt},
        {"[\"\\x41\"]", std::nullopt},
        {"[\"\\", std::nullopt},
        // Not UTF-8: overlong forms, an encoded surrogate, past U+10FFFF, cut short, stray bytes.
        {"[\"\xc0\xaf\"]", std::nullopt},
        {"[\"\xc0\x80\"]", std::nullopt},
        {"[\"\xe0\x80\xaf\"]", std::nullopt},
        {"[\"\xf0\x80\x80\xaf\"]", std::nullopt},
        {"[\"\xed\xa0\x80\"]", std::nullopt},
        {"[\"\xf4\x90\x80\x80\"]", std::nullopt},
        {"[\"\xf5\x80\x80\x80\"]", std::nullopt},
        {"[\"\xe2\x82\"]", std::nullopt},
        {"[\"\x80\"]", std::nullopt},
        {"[\"caf\xe9\"]", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadString(c.strText), c.strRead) << c.strText;
}

TEST(JSONReadTest, KeysAndWholeRequests)
{
    UniValue value;
    ASSERT_TRUE(ReadJSON("{\"method\":\"setaccount\",\"params\":[\"x\",\"\\ud840\\udc00\"],\"\\udbff\\udfff\":1}",
                         value));
    EXPECT_EQ(value["params"][1].get_str(), "\xf0\xa0\x80\x80");
    EXPECT_EQ(value.getKeys()[2], "\xf4\x8f\xbf\xbf");
    ASSERT_TRUE(ReadJSON("[{\"a\":1},{\"a\":\"\\ud83d\\ude00\"}]", value));
    EXPECT_EQ(value[1]["a"].get_str(), "\xf0\x9f\x98\x80");
    // What the reader refuses stays refused.
    EXPECT_FALSE(ReadJSON("", value));
    EXPECT_FALSE(ReadJSON("{\"a\":\"\\ud840\\udc00\"", value));
    EXPECT_FALSE(ReadJSON("[1] \xf0\xa0\x80\x80", value));
}

} // namespace
