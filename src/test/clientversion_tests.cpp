/*
 * Checks the version texts built from the version number, the build commit and comments, and runs
 * two self-tests of the runtime library.
 */
#include "clientversion.h"

#include "clientbuildinfo.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

TEST(ClientVersion, BuildText)
{
    // The commit and its date come together from a git checkout; without one neither
    // appears, and no dangling "-g" either.
    if (*pszBuildCommit == '\0') {
        EXPECT_EQ(GetClientBuildString(), "v1.0.0.0");
        EXPECT_EQ(strClientDate, "");
    } else {
        EXPECT_EQ(GetClientBuildString(), std::string("v1.0.0.0-g") + pszBuildCommit);
        // Accepts a git hash from the 7-digit short form up to the full 40 digits.
        EXPECT_TRUE(std::regex_match(GetClientBuildString(), std::regex("v1\\.0\\.0\\.0-g[0-9a-f]{7,40}")));
        EXPECT_TRUE(std::regex_match(strClientDate, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
            << strClientDate;
    }
    EXPECT_EQ(nClientVersionNumber, 1000000);
}

TEST(ClientVersion, UserAgent)
{
    struct Case {
        int version;
        std::vector<std::string> comments;
        const char* expected;
    };
    // 1020304 splits into 1, 02, 03 and 04. A last part of 0 is left out, so 1020300 gives 1.2.3,
    // and comments are joined with a semicolon inside one pair of parentheses.
    const Case cases[] = {
        {1000000, {}, "/ZELQuent Core:1.0.0/"},
        {1020304, {}, "/ZELQuent Core:1.2.3.4/"},
        {1020300, {}, "/ZELQuent Core:1.2.3/"},
        {1000000, {"a"}, "/ZELQuent Core:1.0.0(a)/"},
        {1000000, {"a", "b"}, "/ZELQuent Core:1.0.0(a; b)/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatClientSubversion(strClientName, c.version, c.comments), c.expected);
    }
}

TEST(ClientVersion, RuntimeLibrarySelfTests)
{
    EXPECT_TRUE(CheckMemoryCopySanity());
    EXPECT_TRUE(CheckStdLibrarySanity());
}
