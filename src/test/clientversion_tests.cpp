#include "clientversion.h"

#include <gtest/gtest.h>

TEST(ClientVersion, BuildText)
{
    EXPECT_EQ(GetClientBuildString(), "v1.0.0.0-g");
    EXPECT_EQ(strClientDate, "");
    EXPECT_EQ(nClientVersionNumber, 1000000);
}

TEST(ClientVersion, UserAgent)
{
    struct Case {
        int version;
        std::vector<std::string> comments;
        const char* expected;
    };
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
