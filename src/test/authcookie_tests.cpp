/*
 * Drives cookie generation, reading and deletion against real files in a temporary data directory.
 * The fixture makes a fresh directory for each test and passes it in as -datadir on testnet, so
 * the default path from GetAuthCookieFile falls inside it. The tests then compare three views of
 * one cookie: the string GenerateAuthCookie fills in, the bytes and mode of the file, and what
 * GetAuthCookie reads back.
 */
#include "rpc/authcookie.h"

#include "chainparams.h"
#include "util.h"
#include "utilstrencodings.h"

#include "test/util/outputcapture.h"
#include "test/util/options.h"
#include "test/util/tempdir.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include <string>

namespace fs = boost::filesystem;

namespace {

class AuthCookieTest : public ::testing::Test
{
protected:
    std::unique_ptr<TemporaryDirectory> dataDir;
    fs::path pathDataDir;

    // The path must be set before UseOptions, which builds -datadir from it.
    void SetUp() override
    {
        dataDir = std::make_unique<TemporaryDirectory>("zelq-cookie");
        pathDataDir = dataDir->Path();
        UseOptions({});
    }

    void TearDown() override
    {
        ResetOptions();
        dataDir.reset();
    }

    // Repeats -datadir and -testnet on each call, so a test passes only what it adds. The data
    // directory cache is reset last, since a path resolved under earlier options could otherwise
    // stay in use.
    void UseOptions(std::vector<std::string> vArgs)
    {
        vArgs.push_back("-datadir=" + pathDataDir.string());
        vArgs.push_back("-testnet");
        ParseArgs(vArgs);
        SelectParams(CBaseChainParams::TESTNET);
        ResetDataDirectoryCache();
    }

    static unsigned int Mode(const fs::path& path)
    {
        // lstat looks at a link itself, so a link left at the path cannot pass with its target's
        // mode.
        struct stat st;
        EXPECT_EQ(lstat(path.string().c_str(), &st), 0);
        return st.st_mode & 07777;
    }
};

// A cookie is 11 prefix characters plus 44 of base64: 32 bytes make 11 groups of 4, the last with
// one '='. The length is asserted first because substr(11) throws on a text shorter than that.
void ExpectCookieFormat(const std::string& strCookie)
{
    ASSERT_EQ(strCookie.size(), 55u);
    EXPECT_EQ(strCookie.substr(0, 11), "__cookie__:");
    const std::string strPassword = strCookie.substr(11);
    EXPECT_EQ(strPassword.back(), '=');
    EXPECT_TRUE(IsStrictBase64(strPassword.data(), strPassword.size()));
    EXPECT_EQ(Base64ToBytes(strPassword.c_str()).size(), 32u);
}

TEST_F(AuthCookieTest, FormatModeAndPlace)
{
    LockedString strCookie;
    ASSERT_TRUE(GenerateAuthCookie(&strCookie));
    // A bare file name lies in the network's sub-folder.
    const fs::path path = pathDataDir / "testnet4" / ".cookie";
    EXPECT_EQ(GetAuthCookieFile(), path);
    const std::string strFile = ReadFileContents(path);
    ExpectCookieFormat(strFile);
    EXPECT_EQ(strFile, std::string(strCookie.begin(), strCookie.end()));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    LockedString strRead;
    ASSERT_TRUE(GetAuthCookie(&strRead));
    EXPECT_EQ(strRead, strCookie);

    // Every generation makes a new password.
    LockedString strSecond;
    ASSERT_TRUE(GenerateAuthCookie(&strSecond));
    EXPECT_NE(strSecond, strCookie);
    ExpectCookieFormat(ReadFileContents(path));

    DeleteAuthCookie();
    EXPECT_FALSE(fs::exists(path));
    // strRead still holds the old cookie, so the return value alone tells of the missing file.
    EXPECT_FALSE(GetAuthCookie(&strRead));
    DeleteAuthCookie(); // a missing file is no error
}

TEST_F(AuthCookieTest, OldFileAndLinkAreReplaced)
{
    const fs::path path = GetAuthCookieFile();
    {
        fs::ofstream stream(path);
        stream << "__cookie__:old\nsecond line";
    }
    // A wider mode than 0600, so the check below shows that the new file does not inherit it.
    chmod(path.string().c_str(), 0644);
    LockedString strRead;
    ASSERT_TRUE(GetAuthCookie(&strRead));
    EXPECT_EQ(strRead, LockedString("__cookie__:old"));

    LockedString strCookie;
    ASSERT_TRUE(GenerateAuthCookie(&strCookie));
    EXPECT_EQ(Mode(path), 0600u);
    ExpectCookieFormat(ReadFileContents(path));

    // A link at the cookie's place is replaced by the file; what it pointed to is untouched.
    const fs::path pathTarget = pathDataDir / "elsewhere";
    {
        fs::ofstream stream(pathTarget);
        stream << "precious";
    }
    fs::remove(path);
    fs::create_symlink(pathTarget, path);
    ASSERT_TRUE(GenerateAuthCookie(&strCookie));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(ReadFileContents(pathTarget), "precious");
    EXPECT_EQ(ReadFileContents(path), std::string(strCookie.begin(), strCookie.end()));

    // So is a link left at the temporary name.
    fs::create_symlink(pathTarget, path.string() + ".tmp");
    // Writing through the link would have put the cookie into the target file.
    ASSERT_TRUE(GenerateAuthCookie(&strCookie));
    EXPECT_EQ(ReadFileContents(pathTarget), "precious");
    EXPECT_EQ(ReadFileContents(path), std::string(strCookie.begin(), strCookie.end()));
}

TEST_F(AuthCookieTest, ChosenPathsAndFailures)
{
    const fs::path pathAbsolute = pathDataDir / "abs-cookie";
    UseOptions({"-rpccookiefile=" + pathAbsolute.string()});
    LockedString strCookie;
    ASSERT_TRUE(GenerateAuthCookie(&strCookie));
    ExpectCookieFormat(ReadFileContents(pathAbsolute));

    UseOptions({"-rpccookiefile=sub/cookie"});
    // A relative path is joined to the network's sub-folder; the absolute one above was used as it
    // is.
    EXPECT_EQ(GetAuthCookieFile(), pathDataDir / "testnet4" / "sub" / "cookie");
    LockedString strUntouched("kept");
    // Nothing creates the folder sub, so opening fails; the caller's string must then stay as it
    // was.
    const std::string strLog = CaptureLog([&]() { EXPECT_FALSE(GenerateAuthCookie(&strUntouched)); });
    EXPECT_EQ(strUntouched, LockedString("kept"));
    EXPECT_EQ(strLog, "Unable to open cookie authentication file " + (pathDataDir / "testnet4" / "sub" / "cookie").string() +
                          " for writing\n");

    // A directory in the cookie's place: the rename fails and nothing is left behind.
    UseOptions({});
    fs::create_directories(GetAuthCookieFile());
    EXPECT_FALSE(GenerateAuthCookie(&strCookie));
    EXPECT_FALSE(fs::exists(GetAuthCookieFile().string() + ".tmp"));
}

} // namespace
