/*
 * Pins down the texts of -help and -version, from single catalogue entries to the complete output.
 * BuildHelpCatalogue gives the entries as data, which FindEntry and EntryText look up;
 * BuildHelpText gives the formatted body, which ListedOptions takes apart again. Both depend on
 * process-wide state: the parsed arguments decide which entries are listed, and a connected
 * TranslateRequest handler changes the wording. The fixture clears the arguments around each test,
 * while a test that selects a network or connects a translator undoes that itself.
 */
#include "initoptions.h"

#include "chainparams.h"
#include "clientversion.h"
#include "ui_interface.h"

#include "test/util/options.h"

#include <boost/signals2/connection.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class HelpTextTest : public ::testing::Test
{
protected:
    void SetUp() override { ParseArgs({}); }
    // Runs after a failed ASSERT as well, so a test that ends early does not leave its arguments
    // to the next one.
    void TearDown() override { ParseArgs({}); }
};

// Compares the whole option string with its placeholder, so "-maxreorg" does not find
// "-maxreorg=<n>". The result points into vGroups and is valid as long as that vector is; it is
// null when there is no match.
const HelpEntry* FindEntry(const std::vector<HelpGroup>& vGroups, const std::string& strOption)
{
    for (const HelpGroup& group : vGroups) {
        for (const HelpEntry& entry : group.vEntries) {
            if (entry.strOption == strOption)
                return &entry;
        }
    }
    return nullptr;
}

std::string EntryText(const std::string& strOption)
{
    // Held in a local because pEntry points into it; the text is copied out before the catalogue
    // goes away.
    const std::vector<HelpGroup> vGroups = BuildHelpCatalogue();
    const HelpEntry* pEntry = FindEntry(vGroups, strOption);
    // An unknown option gives a marker text instead of a null access, so a failed comparison names
    // the option that is missing.
    return pEntry ? pEntry->strText : "<missing " + strOption + ">";
}

/** Options in the formatted help body: the lines that start with two blanks and a hyphen. */
std::vector<std::string> ListedOptions(const std::string& strHelp)
{
    std::vector<std::string> vOptions;
    std::istringstream in(strHelp);
    std::string strLine;
    while (std::getline(in, strLine)) {
        // Description lines are indented by seven blanks, so a hyphen in the third place marks an
        // option line. Cutting two characters turns "  -version" into "-version".
        if (strLine.compare(0, 3, "  -") == 0)
            vOptions.push_back(strLine.substr(2));
    }
    return vOptions;
}

/** A stand-in translator that marks what it was asked for. */
std::string Bracketed(const char* psz)
{
    return "[" + std::string(psz) + "]";
}

} // namespace

TEST_F(HelpTextTest, CatalogueGroupsAndCounts)
{
    struct GroupShape {
        const char* pszHeading;
        size_t nEntries;
        size_t nDebugOnly;
    };
    // The order counts, because groups are compared by position. The columns add up to 150
    // entries, of which 25 are for debugging, and the totals below check the same sums.
    const GroupShape expected[] = {
        {"Options:", 20, 0},
        {"Connection options:", 30, 0},
        {"Wallet options:", 18, 1},
        {"ZeroMQ notification options:", 6, 0},
        {"Debugging/Testing options:", 32, 19},
        {"Staking options:", 6, 2},
        {"Masternode options:", 6, 0},
        {"Zerocoin options:", 9, 0},
        {"RorurO options:", 2, 0},
        {"Node relay options:", 3, 1},
        {"Block creation options:", 3, 0},
        {"RPC server options:", 15, 2},
    };
    const std::vector<HelpGroup> vGroups = BuildHelpCatalogue();
    // Has to end the test on a mismatch: the loop uses the catalogue's index on the expected
    // array, and a longer catalogue would read past its end.
    ASSERT_EQ(vGroups.size(), std::size(expected));

    size_t nEntries = 0, nDebugOnly = 0;
    std::set<std::string> setNames;
    for (size_t i = 0; i < vGroups.size(); i++) {
        EXPECT_EQ(vGroups[i].strHeading, expected[i].pszHeading);
        EXPECT_EQ(vGroups[i].vEntries.size(), expected[i].nEntries) << expected[i].pszHeading;
        size_t nGroupDebug = 0;
        for (const HelpEntry& entry : vGroups[i].vEntries) {
            // The flag adds as 0 or 1.
            nGroupDebug += entry.fDebugOnly;
            // Cuts the name at the equals sign. Without one, find returns npos and substr keeps
            // the whole string, so both forms of -maxreorg become the same name and 150 entries
            // give 149.
            setNames.insert(entry.strOption.substr(0, entry.strOption.find('=')));
            EXPECT_FALSE(entry.strText.empty()) << entry.strOption;
        }
        EXPECT_EQ(nGroupDebug, expected[i].nDebugOnly) << expected[i].pszHeading;
        nEntries += vGroups[i].vEntries.size();
        nDebugOnly += nGroupDebug;
    }
    EXPECT_EQ(nEntries, 150u);
    EXPECT_EQ(nDebugOnly, 25u);
    // -maxreorg is documented twice: "-maxreorg=<n>" and, for debugging, the bare "-maxreorg".
    EXPECT_EQ(setNames.size(), 149u);
    // Checked with ASSERT because the lines below dereference the results.
    ASSERT_NE(FindEntry(vGroups, "-maxreorg=<n>"), nullptr);
    ASSERT_NE(FindEntry(vGroups, "-maxreorg"), nullptr);
    EXPECT_TRUE(FindEntry(vGroups, "-maxreorg")->fDebugOnly);
    EXPECT_EQ(FindEntry(vGroups, "-maxreorg=<n>")->strText, "Set the Maximum reorg depth (default: 100)");
    EXPECT_EQ(FindEntry(vGroups, "-maxreorg")->strText, "Use a custom max chain reorganization depth (default: 100)");
}

TEST_F(HelpTextTest, DebugEntriesOnlyWithHelpDebug)
{
    struct Case {
        std::vector<std::string> args;
        size_t nListed;
    };
    // 125 is the full 150 less the 25 debug entries. The last row shows that the value of
    // -help-debug counts, not its mere presence.
    const Case cases[] = {
        {{"-help"}, 125},
        {{"-help", "-help-debug"}, 150},
        {{"-help", "-help-debug=1"}, 150},
        {{"-help", "-help-debug=0"}, 125},
    };
    for (const Case& c : cases) {
        ParseArgs(c.args);
        const std::string strHelp = BuildHelpText();
        EXPECT_EQ(ListedOptions(strHelp).size(), c.nListed) << c.args.back();
        // Every heading is printed whatever the visibility.
        for (const char* pszHeading : {"Options:\n\n", "RorurO options:\n\n", "RPC server options:\n\n"})
            EXPECT_NE(strHelp.find(pszHeading), std::string::npos);
    }

    // The debug entries appear in their catalogue places: -mintxfee between -keypool and -paytxfee.
    ParseArgs({"-help", "-help-debug"});
    const std::vector<std::string> vListed = ListedOptions(BuildHelpText());
    const auto it = std::find(vListed.begin(), vListed.end(), "-mintxfee=<amt>");
    // The neighbours are read through this iterator, so the test must stop here if the entry was
    // not found.
    ASSERT_NE(it, vListed.end());
    EXPECT_EQ(*(it - 1), "-keypool=<n>");
    EXPECT_EQ(*(it + 1), "-paytxfee=<amt>");
}

TEST_F(HelpTextTest, LayoutAndWrapping)
{
    // With the debug entries shown, the line checks below cover the whole catalogue.
    ParseArgs({"-help", "-help-debug"});
    const std::string strHelp = BuildHelpText();
    // Fixes the layout: a heading and a blank line, the option indented by two, its text by seven,
    // and a blank line before the next option.
    const std::string strStart = "Options:\n\n  -?\n       Show this help message and exit\n\n  -version\n";
    EXPECT_EQ(strHelp.substr(0, strStart.size()), strStart);
    std::istringstream in(strHelp);
    std::string strLine;
    while (std::getline(in, strLine)) {
        EXPECT_LE(strLine.size(), 79u) << strLine;
        // The test for an empty line comes first, because back() on an empty string is undefined.
        EXPECT_TRUE(strLine.empty() || strLine.back() != ' ') << strLine;
    }
    // A stored doubled blank comes out single.
    EXPECT_NE(strHelp.find("Percentage of automatically minted Zerocoin (1-100, default: 10)"), std::string::npos);
    // Seven blanks and 56 characters of text make 63. The list of values has 29 more and needs a
    // blank before it, which would make 93, so it moves to a line of its own with the same indent.
    EXPECT_NE(strHelp.find("Preferred Denomination for automatically minted Zerocoin\n       (1/5/10/50/100/500/1000/5000)"),
              std::string::npos);
}

TEST_F(HelpTextTest, InsertedValues)
{
    // The lower limit in the -par text depends on the machine, so the expected text uses the same
    // call: eight hardware threads give "-8 to 16". The cast to int comes before the negation,
    // since negating the unsigned count would wrap to a huge number.
    const int nThreads = static_cast<int>(boost::thread::hardware_concurrency());
    struct Case {
        const char* pszOption;
        std::string strText;
    };
    // The fee rows also show how amounts are printed: 0.0001 keeps its four decimals, while 0.00
    // and 1.00 still show two.
    const Case cases[] = {
        // A negative number under "%u" keeps its sign.
        {"-par=<n>", "Set the number of script verification threads (" + std::to_string(-nThreads) +
                         " to 16, 0 = auto, <0 = leave that many cores free, default: 0)"},
        {"-mintxfee=<amt>", "Fees (in ZELQ/Kb) smaller than this are considered zero fee for transaction creation (default: 0.0001)"},
        {"-paytxfee=<amt>", "Fee (in ZELQ/kB) to add to transactions you send (default: 0.00)"},
        {"-minrelaytxfee=<amt>", "Fees (in ZELQ/Kb) smaller than this are considered zero fee for relaying (default: 0.0001)"},
        {"-maxtxfee=<amt>", "Maximum total fees to use in a single wallet transaction, setting too low may abort large transactions (default: 1.00)"},
        {"-port=<port>", "Listen for connections on <port> (default: 37020 or testnet: 47020)"},
        {"-rpcport=<port>", "Listen for JSON-RPC connections on <port> (default: 37019 or testnet: 47019)"},
        {"-masternodeaddr=<n>", "Set external address:port to get to this masternode (example: 192.0.2.1:37020)"},
        {"-enablevexlitx=<n>", "Enable RorurO, show confirmations for locked transactions (bool, default: true)"},
        {"-vexlitxdepth=<n>", "Show N confirmations for a successfully locked transaction (0-9999, default: 5)"},
        {"-torcontrol=<ip>:<port>", "Tor control port to use if onion listening enabled (default: 127.0.0.1:9051)"},
        {"-wallet=<file>", "Specify wallet file (within data directory) (default: wallet.dat)"},
        // The default the node reads when the option is absent.
        {"-spendzeroconfchange", "Spend unconfirmed change when sending transactions (default: 0)"},
        // The notification texts are not formats: their "%s" and "%d" stay.
        {"-blocksizenotify=<cmd>", "Execute command when the best block changes and its size is over (%s in cmd is replaced by block hash, %d with the block size)"},
        {"-debug=<category>", "Output debugging information (default: 0, supplying <category> is optional). If <category> is not supplied, output all debugging information.<category> can be: addrman, alert, bench, coindb, db, lock, rand, rpc, selectcoins, tor, mempool, net, proxy, http, libevent, zelquent, (obfuscation, vexlix, masternode, mnpayments, mnbudget, zero, precompute, staking)."},
        {"-loadblock=<file>", "Imports blocks from external blk000??.dat file on startup"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryText(c.pszOption), c.strText);
}

TEST_F(HelpTextTest, MainNetworkValuesWhateverNetworkIsSelected)
{
    // The regression-test network checks consistency by default; the help still shows the main network's 0.
    SelectParams(CBaseChainParams::REGTEST);
    // Guards the test itself: if this network's default were 0 as well, finding a 0 in the help
    // would not tell the two networks apart.
    ASSERT_TRUE(Params().DefaultConsistencyChecks());
    // Compares the end of the text alone; "(default: 0)" is 12 characters long.
    EXPECT_EQ(EntryText("-checkblockindex").substr(EntryText("-checkblockindex").size() - 12), "(default: 0)");
    EXPECT_EQ(EntryText("-checkmempool=<n>"), "Run checks every <n> transactions (default: 0)");
    EXPECT_EQ(EntryText("-maxreorg=<n>"), "Set the Maximum reorg depth (default: 100)");
    // The fixture resets the arguments but not the network, so the main network is selected again
    // here.
    SelectParams(CBaseChainParams::MAIN);
}

TEST_F(HelpTextTest, TranslationHookAndUntranslatedTexts)
{
    // The connection ends with the test, so the brackets do not reach texts built by later tests.
    boost::signals2::scoped_connection c = uiSignals.TranslateRequest.connect(&Bracketed);
    struct Case {
        const char* pszOption;
        std::string strText;
    };
    // Each pair of brackets is one call of the hook. The -loadblock text is two translated pieces
    // with a plain blank between them, and in -debug the list of categories stays outside the
    // brackets. In -alerts the number stands inside, because it was put into the text the hook
    // returned.
    const Case cases[] = {
        // Translated first, then formatted; joiners are not translated.
        {"-alerts", "[Receive and display P2P network alerts (default: 1)]"},
        {"-loadblock=<file>", "[Imports blocks from external blk000??.dat file] [on startup]"},
        {"-wallet=<file>", "[Specify wallet file (within data directory)] [(default: wallet.dat)]"},
        {"-debug=<category>", "[Output debugging information (default: 0, supplying <category> is optional)]. [If <category> is not supplied, output all debugging information.][<category> can be:] addrman, alert, bench, coindb, db, lock, rand, rpc, selectcoins, tor, mempool, net, proxy, http, libevent, zelquent, (obfuscation, vexlix, masternode, mnpayments, mnbudget, zero, precompute, staking)."},
        // These skip the hook.
        {"-nodebug", "Turn off debugging messages, same as -debug=0"},
        {"-checkmempool=<n>", "Run checks every <n> transactions (default: 0)"},
        {"-maxtipage=<n>", "Maximum tip age in seconds to consider node in initial block download (default: 2147483647)"},
        {"-rpcworkqueue=<n>", "Set the depth of the work queue to service RPC calls (default: 16)"},
        {"-rpcservertimeout=<n>", "Timeout during HTTP requests (default: 30)"},
        {"-blockversion=<n>", "Override block version to test forking scenarios"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryText(c.pszOption), c.strText);
    // Headings pass through the hook too.
    EXPECT_EQ(BuildHelpCatalogue()[0].strHeading, "[Options:]");
}

TEST_F(HelpTextTest, HelpOrVersionOutput)
{
    const std::string strHeader = BuildVersionHeader();
    // The expected beginning is 29 characters long, including the blank before the version.
    EXPECT_EQ(strHeader.substr(0, 29), "ZELQuent Core Daemon version ");
    EXPECT_NE(strHeader.find(GetClientBuildString()), std::string::npos);
    EXPECT_EQ(strHeader.back(), '\n');

    // This option widens the help but does not ask for it, so on its own it must not make the node
    // print and exit.
    ParseArgs({"-help-debug"});
    EXPECT_FALSE(HelpOrVersionRequested());

    for (const char* pszHelp : {"-?", "-help"}) {
        ParseArgs({pszHelp});
        ASSERT_TRUE(HelpOrVersionRequested());
        const std::string strUsage = "\nUsage:\n  zelquentd [options]                     Start ZELQuent Core Daemon\n\n";
        // Compared as a whole: header, usage and option help must follow each other with nothing
        // between them.
        EXPECT_EQ(BuildHelpOrVersionText(), strHeader + strUsage + BuildHelpText());
        // The command part takes 21 characters with its indent, and 21 blanks follow, so the
        // description starts at offset 42.
        EXPECT_EQ(strUsage.find("Start") - strUsage.find("  zelquentd"), 42u);
    }

    // -version wins over -help: the licence, no usage and no option help.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-version"}, {"-help", "-version"}}) {
        ParseArgs(args);
        ASSERT_TRUE(HelpOrVersionRequested());
        // Equality with header and licence alone leaves no room for the usage or the option list,
        // even when -help was given too.
        EXPECT_EQ(BuildHelpOrVersionText(), strHeader + BuildLicenceText());
    }
    const std::string strLicence = BuildLicenceText();
    EXPECT_NE(strLicence.find("The ZELQ developers"), std::string::npos);
    EXPECT_NE(strLicence.find("MIT software license"), std::string::npos);
    EXPECT_EQ(strLicence.find("Usage:"), std::string::npos);
}
