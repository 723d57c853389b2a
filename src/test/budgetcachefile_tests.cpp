/*
 * Tests how the budget manager is saved to budget.dat and read back. Fill puts known objects into
 * the global budgetManager, CBudgetCacheFile writes and reads the file, and the tests compare a
 * second manager or the raw bytes. Damaged files are made from a good one with Bytes, Sealed and
 * Put, so that a read fails at one chosen check. The start-up and shutdown tests call
 * LoadBudgetCache and DumpBudgetCache, which take no path, so the files are placed at the path
 * that SetUp computes.
 */
#include "budgettestutil.h"
#include "clientversion.h"
#include "hash.h"
#include "masternode/budgetcachefile.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <iterator>

namespace
{

namespace fs = boost::filesystem;

class BudgetCacheFileTest : public BudgetTest
{
protected:
    fs::path path;
    // A default object until Fill builds it; afterwards the tests use its hash to find the stored
    // copy in a manager.
    CBudgetProposalBroadcast proposal;

    void SetUp() override
    {
        BudgetTest::SetUp();
        path = GetDataDirectory() / "budget.dat";
    }

    /** A proposal with a vote, a finalized budget with a vote, and an orphan vote. */
    void Fill()
    {
        AddMasternodes(1);
        // The fee transaction has to commit to the proposal's hash, so the proposal is built with
        // an empty fee id first and gets the real one afterwards. The fee id does not change the
        // hash, or the fee would no longer match it.
        proposal = CBudgetProposalBroadcast("one", "https://example.org", 2, PayeeScript(0x42), 10 * COIN, Cycle(),
                                            uint256());
        proposal.nFeeTXHash = AddFee(proposal.GetHash(), PROPOSAL_FEE_TX, Params().BudgetFeeConfirmations());
        CFinalizedBudgetBroadcast budget("main", Cycle(), {CBudgetPayment(proposal.GetHash(), proposal.payee, 10 * COIN)},
                                         uint256());
        budget.nFeeTXHash = AddFee(budget.GetHash(), BUDGET_FEE_TX, Params().BudgetFeeConfirmations());
        CBudgetVote vote(vMasternodes[0].first, proposal.GetHash(), CBudgetVote::VOTE_YES);
        ASSERT_TRUE(vote.Sign(vMasternodes[0].second, vMasternodes[0].second.GetPubKey()));
        CFinalizedBudgetVote budgetVote(vMasternodes[0].first, budget.GetHash());
        ASSERT_TRUE(budgetVote.Sign(vMasternodes[0].second, vMasternodes[0].second.GetPubKey()));
        // Left unsigned, and for a hash that no stored proposal has. It is put straight into the
        // orphan map below, not passed through UpdateProposal.
        CBudgetVote orphan(vMasternodes[0].first, ArithHash(77), CBudgetVote::VOTE_NO);

        // cs_main comes before csBudgets, as in the other budget tests; taking them the other way
        // round in one place could deadlock.
        LOCK2(cs_main, budgetManager.csBudgets);
        CBudgetProposal stored(proposal);
        ASSERT_TRUE(budgetManager.AddProposal(stored));
        CFinalizedBudget storedBudget(budget);
        ASSERT_TRUE(budgetManager.AddFinalizedBudget(storedBudget));
        // The objects are added directly and not as peer messages, so the four seen maps are
        // filled by hand. Without this the round trip would have nothing to compare in them.
        budgetManager.mapSeenProposalBroadcasts.emplace(proposal.GetHash(), proposal);
        budgetManager.mapSeenFinalizedBroadcasts.emplace(budget.GetHash(), budget);
        budgetManager.mapSeenProposalVotes.emplace(vote.GetHash(), vote);
        budgetManager.mapSeenFinalizedVotes.emplace(budgetVote.GetHash(), budgetVote);
        std::string strError;
        ASSERT_TRUE(budgetManager.UpdateProposal(vote, nullptr, strError));
        ASSERT_TRUE(budgetManager.UpdateFinalizedBudget(budgetVote, nullptr, strError));
        budgetManager.mapOrphanProposalVotes.Insert(orphan.nProposalHash, orphan, GetTimeOrMock());
    }

    std::vector<char> Bytes() const
    {
        // Stream buffer iterators copy raw bytes and skip no white space. A file that cannot be
        // opened gives an empty vector.
        std::ifstream file(path.string(), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    void Put(const fs::path& to, const std::vector<char>& vch) const
    {
        std::ofstream file(to.string(), std::ios::binary | std::ios::trunc);
        file.write(vch.data(), vch.size());
    }

    /** The content with a fresh checksum. */
    static std::vector<char> Sealed(std::vector<char> vchContent)
    {
        // The hash covers the content alone, so it is computed before it is appended. The
        // parameter is a copy, which lets a caller seal the same content twice.
        const uint256 hash = Hash(vchContent.begin(), vchContent.end());
        vchContent.insert(vchContent.end(), hash.begin(), hash.end());
        return vchContent;
    }
};

TEST_F(BudgetCacheFileTest, AnEmptyManagerIsSixtyOneBytes)
{
    ASSERT_TRUE(CBudgetCacheFile().Write(budgetManager));
    const std::vector<char> vch = Bytes();
    // 17 bytes of length-prefixed magic text, 4 of network magic and 32 of checksum make 53, which
    // leaves 8 for the content of an empty manager.
    ASSERT_EQ(61u, vch.size());
    // 0x10 is the length prefix, 16, of the text after it. The escape ends at the M, which is no
    // hex digit.
    EXPECT_EQ(std::string("\x10MasternodeBudget"), std::string(vch.begin(), vch.begin() + 17));
    EXPECT_EQ(0, memcmp(&vch[17], Params().MessageStart(), 4));
    CBudgetManager read;
    EXPECT_EQ(ReadOk, CBudgetCacheFile().Read(read, true));
}

TEST_F(BudgetCacheFileTest, ARoundTripKeepsEveryMap)
{
    Fill();
    ASSERT_TRUE(CBudgetCacheFile().Write(budgetManager));
    CBudgetManager read;
    ASSERT_EQ(ReadOk, CBudgetCacheFile().Read(read, true));
    EXPECT_EQ(budgetManager.ToString(), read.ToString());
    LOCK2(budgetManager.csBudgets, read.csBudgets);
    EXPECT_EQ(1u, read.mapOrphanProposalVotes.size());
    const CBudgetProposal* pRead = read.FindProposal(proposal.GetHash());
    ASSERT_NE(nullptr, pRead);
    EXPECT_EQ(1, pRead->GetYeas());
    // The time is the one that was stored, not a new one taken while reading.
    EXPECT_EQ(budgetManager.FindProposal(proposal.GetHash())->nTime, pRead->nTime);
    ASSERT_EQ(1u, read.mapFinalizedBudgets.size());
    EXPECT_EQ(1, read.mapFinalizedBudgets.begin()->second.GetVoteCount());

    // Written again, the bytes are the same.
    const std::vector<char> vchFirst = Bytes();
    // This overwrites budget.dat, so the first bytes had to be taken before it.
    ASSERT_TRUE(CBudgetCacheFile().Write(read));
    EXPECT_EQ(vchFirst, Bytes());
}

TEST_F(BudgetCacheFileTest, DamageTableAndTheShutdownAction)
{
    Fill();
    ASSERT_TRUE(CBudgetCacheFile().Write(budgetManager));
    const std::vector<char> vchGood = Bytes();
    // Without the 32 checksum bytes, so that Sealed can add a matching one after a change to the
    // content.
    const std::vector<char> vchContent(vchGood.begin(), vchGood.end() - 32);

    // The fifth map (orphan proposal votes) starts after the first four.
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    {
        LOCK(budgetManager.csBudgets);
        ss << std::string("MasternodeBudget");
        ss.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
        ss << budgetManager.mapSeenProposalBroadcasts << budgetManager.mapSeenProposalVotes
           << budgetManager.mapSeenFinalizedBroadcasts << budgetManager.mapSeenFinalizedVotes;
    }
    // ss is as long as the header and the first four maps, so the cut falls 20 bytes into the
    // fifth. The new checksum matches the shortened content, which lets the read get as far as
    // parsing the maps.
    const std::vector<char> vchCutFifth = Sealed(std::vector<char>(vchContent.begin(), vchContent.begin() + ss.size() + 20));

    std::vector<char> vchFlipped = vchGood;
    // Byte 40 lies behind the 21 header bytes. The old checksum is kept, so the checksum no longer
    // fits.
    vchFlipped[40] ^= 1;
    std::vector<char> vchChecksum = vchGood;
    vchChecksum.back() ^= 1;
    std::vector<char> vchMagic = vchContent;
    // Byte 0 is the length prefix, so byte 1 is the M of the text. The length stays right and only
    // the text differs.
    vchMagic[1] = 'm';
    std::vector<char> vchNetwork = vchContent;
    // The network magic takes bytes 17 to 20, directly after the text.
    vchNetwork[17] ^= 0xff;

    struct Case {
        const char* pszWhat;
        std::vector<char> vchFile;
        BudgetCacheReadResult result;
        bool fAside; // renamed to budget.dat.bad at shutdown
    };
    const Case cases[] = {
        {"short", std::vector<char>(vchGood.begin(), vchGood.begin() + 31), ReadIoFailed, true},
        {"a flipped byte", vchFlipped, ReadChecksumMismatch, true},
        {"the checksum", vchChecksum, ReadChecksumMismatch, true},
        {"the magic text", Sealed(vchMagic), ReadMagicTextMismatch, true},
        {"the network", Sealed(vchNetwork), ReadNetworkMismatch, true},
        {"the fifth map cut", vchCutFifth, ReadFormatError, false},
    };
    for (const Case& c : cases) {
        const fs::path pathAside = path.string() + ".bad";
        // A file set aside by the previous case would otherwise make the check for this one pass
        // or fail wrongly.
        fs::remove(pathAside);
        Put(path, c.vchFile);
        CBudgetManager read;
        EXPECT_EQ(c.result, CBudgetCacheFile().Read(read, true)) << c.pszWhat;
        // A failed read leaves the manager empty. This matters most for the cut fifth map, where
        // four maps had already been parsed.
        EXPECT_EQ("Proposals: 0, Budgets: 0, Seen Budgets: 0, Seen Budget Votes: 0, Seen Final Budgets: 0, Seen "
                  "Final Budget Votes: 0",
                  read.ToString())
            << c.pszWhat;

        DumpBudgetCache();
        EXPECT_EQ(vchGood, Bytes()) << c.pszWhat << ": the current state is written";
        EXPECT_EQ(c.fAside, fs::exists(pathAside)) << c.pszWhat;
        if (c.fAside) {
            std::ifstream aside(pathAside.string(), std::ios::binary);
            EXPECT_EQ(c.vchFile, std::vector<char>(std::istreambuf_iterator<char>(aside), {})) << c.pszWhat;
        }
    }

    // A second refused file leaves the first one aside.
    Put(path, Sealed(vchMagic));
    DumpBudgetCache();
    Put(path, vchChecksum);
    DumpBudgetCache();
    std::ifstream aside(path.string() + ".bad", std::ios::binary);
    EXPECT_EQ(Sealed(vchMagic), std::vector<char>(std::istreambuf_iterator<char>(aside), {}));
}

TEST_F(BudgetCacheFileTest, NeitherADirectoryNorAHugeFileInItsPlaceIsRead)
{
    fs::create_directory(path);
    CBudgetManager read;
    EXPECT_EQ(ReadOpenFailed, CBudgetCacheFile().Read(read, true));
    fs::remove(path);
    // Sparse, far larger than any budget.dat.
    {
        std::ofstream huge(path.string(), std::ios::binary);
        // The cast comes before the shift because shifting a 32-bit int by 32 is undefined. One
        // byte written at offset 2^32 makes the file 4 GiB and 1 byte long.
        huge.seekp(std::streamoff(1) << 32);
        huge.put(0);
    }
    EXPECT_EQ(ReadIoFailed, CBudgetCacheFile().Read(read, true));
}

TEST_F(BudgetCacheFileTest, StartUpLoadsAndForgetsWhatWasSeen)
{
    Fill();
    ASSERT_TRUE(CBudgetCacheFile().Write(budgetManager));
    // Whatever is found below must therefore come from the file.
    budgetManager.Clear();
    LoadBudgetCache();
    LOCK(budgetManager.csBudgets);
    EXPECT_NE(nullptr, budgetManager.FindProposal(proposal.GetHash()));
    EXPECT_EQ(1u, budgetManager.mapFinalizedBudgets.size());
    EXPECT_EQ(1u, budgetManager.mapOrphanProposalVotes.size());
    EXPECT_TRUE(budgetManager.mapSeenProposalBroadcasts.empty());
    EXPECT_TRUE(budgetManager.mapSeenProposalVotes.empty());
}

// The votes read are checked against the list at once, not first by the per-block upkeep.
TEST_F(BudgetCacheFileTest, StartUpChecksTheVotesReadAgainstTheList)
{
    Fill();
    ASSERT_TRUE(CBudgetCacheFile().Write(budgetManager));
    budgetManager.Clear();
    // The file still holds this masternode's votes, but the list it is checked against no longer
    // has the masternode.
    masternodeMan.Remove(vMasternodes[0].first);
    LoadBudgetCache();
    LOCK(budgetManager.csBudgets);
    const CBudgetProposal* pProposal = budgetManager.FindProposal(proposal.GetHash());
    ASSERT_NE(nullptr, pProposal);
    ASSERT_EQ(1u, pProposal->mapVotes.size());
    // The vote is kept and marked invalid, not dropped.
    EXPECT_FALSE(pProposal->mapVotes.begin()->second.fValid);
    const CFinalizedBudget& budget = budgetManager.mapFinalizedBudgets.begin()->second;
    ASSERT_EQ(1u, budget.mapVotes.size());
    EXPECT_FALSE(budget.mapVotes.begin()->second.fValid);
}

} // namespace
