#include "masternode/masternodeconfig.h"

#include "chainparams.h"
#include "util.h"

#include "test/util/masternodesetup.h"
#include "test/util/outputcapture.h"
#include "test/util/setup.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <sys/stat.h>

#include <string>

namespace fs = boost::filesystem;

namespace {

const std::string KEY = "9mQvR7tWx2KpLzN4hJcY8bTfGd3sVeU6kXqA5wPrHnMjZgB1uCy";
const std::string TXID = "2bcd3c84c84f87eaa86e4e56834c92927a07f9e18718810b92e0d0324456a67c";

class MasternodeConfigTest : public BasicTestingSetup
{
protected:
    MasternodeConfigTest() { AddProcessStateReset(&ResetMasternodeState); }

    /** The network's data directory, made as start-up finds it. */
    static void Select(CBaseChainParams::Network network)
    {
        SelectParams(network);
        ResetDataDirectoryCache();
        GetDataDirectory(true);
    }

    static void Write(const std::string& strText)
    {
        fs::ofstream stream(GetMasternodeConfigFilePath(), std::ios_base::binary | std::ios_base::trunc);
        stream << strText;
    }

    static std::string Line(const std::string& strAlias, const std::string& strIp, const std::string& strRest = "")
    {
        return strAlias + " " + strIp + " " + KEY + " " + TXID + " 0" + strRest + "\n";
    }
};

} // namespace

TEST_F(MasternodeConfigTest, LinesByNetwork)
{
    const std::string strLineShown = "\"mn1 1.2.3.4:47020 <masternodeprivkey> " + TXID + " 0\"";
    const struct {
        const char* pszCase;
        CBaseChainParams::Network network;
        std::string strText;
        int nEntries; // after the read
        std::string strError; // empty: the read succeeds
    } cases[] = {
        {"an empty file", CBaseChainParams::MAIN, "", 0, ""},
        {"comments, indented ones and empty lines", CBaseChainParams::MAIN, "# a\n\n  \t# b\n#\n", 0, ""},
        {"a # inside the first token is no comment", CBaseChainParams::MAIN, Line("mn1#x", "1.2.3.4:37020"), 1, ""},
        {"a sixth token is ignored, a last line without a line feed is read", CBaseChainParams::MAIN,
         "mn1 1.2.3.4:37020 " + KEY + " " + TXID + " 0 extra", 1, ""},
        {"a bracketed IPv6 address", CBaseChainParams::MAIN, Line("mn1", "[2001:db8::1]:37020"), 1, ""},
        {"another port on the regression-test network", CBaseChainParams::REGTEST, Line("mn1", "127.0.0.1:47020"), 1,
         ""},
        {"blanks only, after empty lines that count", CBaseChainParams::MAIN, "\n\n  \t\n",
         0, "Could not parse masternode.conf\nLine: 3\n\"  \t\""},
        {"four tokens: the key does not show", CBaseChainParams::MAIN, "mn1 1.2.3.4:37020 " + KEY + " " + TXID + "\n",
         0, "Could not parse masternode.conf\nLine: 1\n\"mn1 1.2.3.4:37020 <masternodeprivkey> " + TXID + "\""},
        {"no port", CBaseChainParams::MAIN, Line("mn1", "1.2.3.4"), 0, "Failed to parse host:port string"},
        {"port 0", CBaseChainParams::MAIN, Line("mn1", "1.2.3.4:0"), 0, "Failed to parse host:port string"},
        {"port 65536", CBaseChainParams::MAIN, Line("mn1", "1.2.3.4:65536"), 0, "Failed to parse host:port string"},
        {"colons without brackets", CBaseChainParams::MAIN, Line("mn1", "2001:db8::1:37020"), 0,
         "Failed to parse host:port string"},
        {"no host", CBaseChainParams::MAIN, Line("mn1", ":37020"), 0, "Failed to parse host:port string"},
        {"another port on the main network", CBaseChainParams::MAIN, Line("mn1", "1.2.3.4:47020"), 0,
         "Invalid port detected in masternode.conf\nLine: 1\n" + strLineShown + "\n(must be 37020 for mainnet)"},
        {"the main port elsewhere", CBaseChainParams::TESTNET, Line("mn1", "1.2.3.4:37020"), 0,
         "Invalid port detected in masternode.conf\nLine: 1\n\"mn1 1.2.3.4:37020 <masternodeprivkey> " + TXID +
             " 0\"\n(37020 could be used only on mainnet)"},
        {"a bad second line keeps the first entry", CBaseChainParams::MAIN,
         Line("mn1", "1.2.3.4:37020") + Line("mn2", "1.2.3.5"), 1, "Failed to parse host:port string"},
    };
    for (const auto& c : cases) {
        Select(c.network);
        masternodeConfig.clear();
        Write(c.strText);
        std::string strErr;
        const bool fOk = masternodeConfig.read(strErr);
        EXPECT_EQ(fOk, c.strError.empty()) << c.pszCase;
        EXPECT_EQ(masternodeConfig.getEntries().size(), static_cast<size_t>(c.nEntries)) << c.pszCase;
        if (c.strError.find('\n') != std::string::npos)
            EXPECT_EQ(strErr, c.strError) << c.pszCase;
        else
            EXPECT_EQ(strErr.rfind(c.strError, 0), 0u) << c.pszCase << ": " << strErr;
        EXPECT_EQ(strErr.find(KEY), std::string::npos) << c.pszCase;
    }
}

TEST_F(MasternodeConfigTest, EntriesKeepTheTokensAsWritten)
{
    Select(CBaseChainParams::MAIN);
    Write(Line("mn1", "[2001:db8::1]:37020", " x") + "   mn2 1.2.3.4:37020 k t -3\n");
    std::string strErr;
    ASSERT_TRUE(masternodeConfig.read(strErr)) << strErr;
    ASSERT_EQ(masternodeConfig.getEntries().size(), 2u);
    const CMasternodeEntry& e = masternodeConfig.getEntries()[0];
    EXPECT_EQ(e.getAlias(), "mn1");
    EXPECT_EQ(e.getIp(), "[2001:db8::1]:37020");
    EXPECT_EQ(e.getPrivKey(), KEY);
    EXPECT_EQ(e.getTxHash(), TXID);
    EXPECT_EQ(e.getOutputIndex(), "0");
    EXPECT_EQ(masternodeConfig.getCount(), 1);
    masternodeConfig.clear();
    EXPECT_EQ(masternodeConfig.getCount(), -1);
}

TEST_F(MasternodeConfigTest, MissingFileGetsTheTemplateOnlyOnce)
{
    Select(CBaseChainParams::REGTEST);
    const fs::path path = GetMasternodeConfigFilePath();
    ASSERT_FALSE(fs::exists(path));
    std::string strErr;
    ASSERT_TRUE(masternodeConfig.read(strErr)) << strErr;
    ASSERT_TRUE(fs::exists(path));
    struct stat st;
    ASSERT_EQ(::stat(path.string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    fs::ifstream stream(path);
    const std::string strText((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strText,
              "# Masternode config file\n"
              "# Format: alias IP:port masternodeprivkey collateral_output_txid collateral_output_index\n"
              "# Example: mn1 127.0.0.2:37020 " + KEY + " " + TXID + " 0\n");
    // The next start reads the template: no entry, no error, nothing appended.
    ASSERT_TRUE(masternodeConfig.read(strErr)) << strErr;
    EXPECT_EQ(masternodeConfig.getCount(), -1);
    EXPECT_EQ(fs::file_size(path), strText.size());
}

TEST_F(MasternodeConfigTest, FileThatCannotBeReadFails)
{
    Select(CBaseChainParams::REGTEST);
    const fs::path path = GetMasternodeConfigFilePath();
    // Something is there (a directory, which no user can read as a file): never the template.
    fs::create_directories(path);
    std::string strErr;
    EXPECT_FALSE(masternodeConfig.read(strErr));
    EXPECT_EQ(strErr, "Cannot read " + path.string());
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(MasternodeConfigTest, CastOutputIndex)
{
    const struct {
        const char* pszIndex;
        bool fOk;
        int nExpected;
    } cases[] = {
        {"7", true, 7},          {"  12abc", true, 12},  {"-1", true, -1},
        {"abc", false, 99},      {"", false, 99},        {"2147483648", false, 99},
    };
    for (const auto& c : cases) {
        const CMasternodeEntry e("mn", "1.2.3.4:37020", "k", "t", c.pszIndex);
        int n = 99;
        bool fOk = false;
        const std::string strLog = CaptureLog([&] { fOk = e.castOutputIndex(n); });
        EXPECT_EQ(fOk, c.fOk) << c.pszIndex;
        EXPECT_EQ(n, c.nExpected) << c.pszIndex;
        EXPECT_EQ(strLog.find("castOutputIndex: stoi on getOutputIndex\n") != std::string::npos, !c.fOk)
            << c.pszIndex << ": " << strLog;
    }
}
