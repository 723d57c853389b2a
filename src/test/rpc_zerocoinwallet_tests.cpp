// The zerocoin seed, deterministic-state, listing and maintenance commands on a wallet
// with its zerocoin wallet and mint tracker attached, as start-up attaches them.

#include "rpccommandlist.h"
#include "rpc/protocol.h"
#include "test/rpccalls.h"
#include "test/util/lockheldelsewhere.h"
#include "test/util/walletsetup.h"
#include "base58.h"
#include "chainparams.h"
#include "key.h"
#include "masternode/spork.h"
#include "wallet/deterministicmint.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/rpczerocoinspend.h"
#include "wallet/zerocoinspendrecord.h"
#include "test/onetxmempool.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "zerocoindb.h"
#include "zerocoin/coin.h"
#include "wallet/zerocoinseedinterface.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Exactly 64 digits, the longest seed setzzelqseed accepts, with a first digit that is not zero.
// The tests add or cut a character to step around the limit.
const std::string SEED_HEX = "1f2e3d4c5b6a79880123456789abcdeffedcba98765432100f1e2d3c4b5a6978";

// Attaches a CzZELQWallet and a mint tracker to the wallet of the base fixture and registers the
// former as the global seed interface. The fixture owns zwallet; the wallet, the tracker and the
// interface are given raw pointers to it, so it has to outlive their use.
class ZerocoinWalletRPCTest : public WalletRPCTestingSetup
{
protected:
    void SetUp() override
    {
        WalletRPCTestingSetup::SetUp();
        LOCK2(cs_main, wallet->cs_wallet);
        zwallet.reset(new CzZELQWallet(*wallet));
        wallet->zwalletMain = zwallet.get();
        wallet->zzelqTracker = new CzZELQTracker(wallet->strWalletFile);
        wallet->zzelqTracker->SetZerocoinWallet(zwallet.get());
        SetZerocoinSeedInterface(zwallet.get());
    }

    void TearDown() override
    {
        // The raw pointers are cleared first and the base then takes the wallet down; zwallet is
        // freed last because the tracker was given a pointer to it.
        SetZerocoinSeedInterface(nullptr);
        wallet->zwalletMain = nullptr;
        WalletRPCTestingSetup::TearDown();
        zwallet.reset();
    }

    // Runs a command through the daemon's table, as a client's request would. strParams is the
    // text of a JSON array, so a case can pass values of a wrong type or count; a refused call
    // throws.
    UniValue Call(const std::string& strMethod, const std::string& strParams = "[]")
    {
        return DaemonRPCTable().RunCommand(strMethod, Params(strParams));
    }

    void ExpectCallError(const std::string& strMethod, const std::string& strParams, int nCode,
                         const std::string& strMessage)
    {
        SCOPED_TRACE(strMethod + " " + strParams);
        ExpectError(CallError(DaemonRPCTable(), strMethod, Params(strParams)), nCode, strMessage);
    }

    std::unique_ptr<CzZELQWallet> zwallet;
};

// Refusals have to leave the wallet's seed as it was, so it is read before the loop and compared
// after it. The table covers texts without digits, one digit too many, a letter beyond f, a blank
// at the end and zero in three spellings. A lone 0x counts as no digits, and zero has its own
// message.
TEST_F(ZerocoinWalletRPCTest, SetzzelqseedRefusesEverythingButUpToSixtyFourHexDigitsThatAreNotZero)
{
    const uint256 seedBefore = zwallet->GetMasterSeed();
    const std::string strDigits = "Invalid seed: 1 to 64 hexadecimal digits expected";
    const struct {
        std::string strSeed;
        std::string strMessage;
    } cases[] = {
        {"", strDigits},
        {" ", strDigits},
        {"0x", strDigits},
        {"xyz", strDigits},
        {SEED_HEX + "0", strDigits},
        {SEED_HEX.substr(0, 63) + "g", strDigits},
        {SEED_HEX.substr(1) + " ", strDigits},
        {std::string(64, '0'), "Invalid seed: the zero seed is refused"},
        {"0x" + std::string(64, '0'), "Invalid seed: the zero seed is refused"},
        {"0", "Invalid seed: the zero seed is refused"},
    };
    for (const auto& c : cases)
        ExpectCallError("setzzelqseed", "[\"" + c.strSeed + "\"]", RPC_INVALID_PARAMETER, c.strMessage);
    EXPECT_EQ(zwallet->GetMasterSeed(), seedBefore);
}

// A text of fewer than 64 digits is the number it writes: the seed has leading zeros.
TEST_F(ZerocoinWalletRPCTest, SetzzelqseedReadsAShortTextWithLeadingZeros)
{
    // Leading blanks and an 0x prefix are skipped, and upper case is shown back as lower case:
    // 0xABC becomes 61 zeros followed by abc. The last case holds a JSON escape, so the command
    // receives a real tab before the seed.
    const struct {
        std::string strSeed;
        std::string strShown;
    } cases[] = {
        {"abc", std::string(61, '0') + "abc"},
        {"0xABC", std::string(61, '0') + "abc"},
        {"  0x1", std::string(63, '0') + "1"},
        {SEED_HEX.substr(1), "0" + SEED_HEX.substr(1)},
        {"\\t" + SEED_HEX, SEED_HEX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strSeed);
        EXPECT_TRUE(find_value(Call("setzzelqseed", "[\"" + c.strSeed + "\"]"), "success").get_bool());
        EXPECT_EQ(find_value(Call("getzzelqseed"), "seed").get_str(), c.strShown);
        EXPECT_EQ(zwallet->GetMasterSeed(), uint256(c.strShown));
    }
}

TEST_F(ZerocoinWalletRPCTest, SetThenGetShowsTheSeedAndTheStateTheCounts)
{
    const UniValue result = Call("setzzelqseed", "[\"0x" + SEED_HEX + "\"]");
    EXPECT_TRUE(find_value(result, "success").get_bool());
    EXPECT_EQ(find_value(Call("getzzelqseed"), "seed").get_str(), SEED_HEX);
    // The wallet's seed hash must match the one computed from the text, as the stored mint pool is
    // grouped by it.
    EXPECT_EQ(zwallet->GetMasterSeedHash(), ZerocoinSeedHash(uint256(SEED_HEX)));

    // The sync after the new seed filled the pool with the 20 counts after the last used.
    const UniValue state = Call("dzzelqstate");
    EXPECT_EQ(find_value(state, "dzzelq_count").get_int(), 1);
    EXPECT_EQ(find_value(state, "mintpool_count").get_int(), 20);
}

// The command lists derived mints without storing them: the mint pool is still empty afterwards.
// The arguments 5 and 3 mean three counts from 5, that is 5, 6 and 7, and a range of 0 gives an
// empty list.
TEST_F(ZerocoinWalletRPCTest, GeneratemintlistDerivesTheWalletsMintsWithinItsBound)
{
    const UniValue list = Call("generatemintlist", "[5, 3]");
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        const uint32_t nCount = static_cast<uint32_t>(5 + i);
        EXPECT_EQ(find_value(list[i], "count").get_int(), static_cast<int>(nCount));
        // The secrets are derived again straight from the wallet; derivation from a seed and a
        // count is deterministic, so both results have to be equal.
        CBigNum bnValue, bnSerial, bnRandomness;
        CKey key;
        zwallet->DeriveMintSecrets(zwallet->DeriveMintSeed(nCount), bnValue, bnSerial, bnRandomness, key);
        EXPECT_EQ(find_value(list[i], "value").get_str(), bnValue.GetHex());
        EXPECT_EQ(find_value(list[i], "serial").get_str(), bnSerial.GetHex());
        EXPECT_EQ(find_value(list[i], "randomness").get_str(), bnRandomness.GetHex());
    }
    EXPECT_EQ(Call("generatemintlist", "[5, 0]").size(), 0u);
    EXPECT_TRUE(zwallet->GetMintPool().empty());
    ExpectCallError("generatemintlist", "[1, 1001]", RPC_INVALID_PARAMETER, "Range cannot be more than 1000");
    ExpectCallError("generatemintlist", "[-1, 1]", RPC_INVALID_PARAMETER, "Count cannot be less than 0");
    // Count and range are added in 64 bits: no wrap past the largest count parameter.
    const UniValue listHigh = Call("generatemintlist", "[2147483647, 2]");
    ASSERT_EQ(listHigh.size(), 2u);
    // 2147483647 + 1 is 2147483648, past a 32-bit int, so this count is read with get_int64.
    EXPECT_EQ(find_value(listHigh[1], "count").get_int64(), 2147483648);
}

TEST_F(ZerocoinWalletRPCTest, SearchdzzelqChecksItsBoundsAndSharesTheRangeAmongItsWorkers)
{
    ExpectCallError("searchdzzelq", "[-1, 10, 2]", RPC_INVALID_PARAMETER, "Count cannot be less than 0");
    ExpectCallError("searchdzzelq", "[0, 0, 2]", RPC_INVALID_PARAMETER, "Range has to be at least 1");
    ExpectCallError("searchdzzelq", "[0, 10, 65]", RPC_INVALID_PARAMETER, "Threads cannot be more than 64");

    // Counts per worker are range / threads in whole numbers: 2 / 5 = 0, so the call reports done
    // but adds nothing to the pool.
    EXPECT_EQ(Call("searchdzzelq", "[1, 2, 5]").get_str(), "done");
    EXPECT_TRUE(zwallet->GetMintPool().empty());
    EXPECT_EQ(Call("searchdzzelq", "[1, 5, 0]").get_str(), "done");
    EXPECT_TRUE(zwallet->GetMintPool().empty());

    // Per worker 7 / 3 = 2 counts: 1-2, 3-4, 5-6; count 7 is not searched.
    EXPECT_EQ(Call("searchdzzelq", "[1, 7, 3]").get_str(), "done");
    // A mint pool entry holds the count as its second value; the set puts the counts in order,
    // whichever worker added them first.
    std::set<uint32_t> setCounts;
    for (const auto& entry : zwallet->GetMintPool())
        setCounts.insert(entry.second);
    EXPECT_EQ(setCounts, (std::set<uint32_t>{1, 2, 3, 4, 5, 6}));
    auto mapPool = CWalletDB("wallet.dat").MapMintPool();
    EXPECT_EQ(mapPool[zwallet->GetMasterSeedHash()].size(), 6u);
}

// A wallet without zerocoins still gets a complete answer: the four balance fields read zero and
// the eight denominations are listed with no mints, from 1 at the front to 5000 at the end, while
// the list commands return nothing.
TEST_F(ZerocoinWalletRPCTest, ListingsOfAWalletWithoutZerocoins)
{
    const UniValue balance = Call("getzerocoinbalance");
    for (const char* pszField : {"Total", "Mature", "Unconfirmed", "Immature"})
        EXPECT_EQ(find_value(balance, pszField).getValStr(), "0.00000000") << pszField;
    const UniValue amounts = Call("listzerocoinamounts");
    ASSERT_EQ(amounts.size(), 8u);
    EXPECT_EQ(find_value(amounts[0], "denomination").get_int(), 1);
    EXPECT_EQ(find_value(amounts[7], "denomination").get_int(), 5000);
    for (size_t i = 0; i < amounts.size(); i++)
        EXPECT_EQ(find_value(amounts[i], "mints").get_int(), 0);
    EXPECT_EQ(Call("listmintedzerocoins", "[true, true]").size(), 0u);
    EXPECT_EQ(Call("reconsiderzerocoins").size(), 0u);
    EXPECT_EQ(Call("getarchivedzerocoin").size(), 0u);
}

TEST_F(ZerocoinWalletRPCTest, ClearspendcacheEmptiesTheCacheOrGivesUpWhileItsLockStaysBusy)
{
    {
        LOCK(wallet->zzelqTracker->cs_spendcache);
        wallet->zzelqTracker->GetSpendCache(uint256(1));
    }
    EXPECT_EQ(Call("clearspendcache").get_str(), "Successfully Cleared the Precompute Spend Cache and Database");
    {
        LOCK(wallet->zzelqTracker->cs_spendcache);
        // A second clear reports false, since the command has already emptied the cache.
        EXPECT_FALSE(wallet->zzelqTracker->ClearWitnessCache());
    }
    // The lock stays held to the end of the test, so the command cannot get it and has to report
    // failure instead of waiting for ever.
    LockHeldElsewhere<CCriticalSection> busy(wallet->zzelqTracker->cs_spendcache, "cs_spendcache");
    ExpectCallError("clearspendcache", "[]", RPC_WALLET_ERROR, "Error: Spend cache not cleared!");
}

// Carries two mints out of the tracker and back in through the wallet file. They differ in kind,
// version, key and spent flag, so the export filters and the optional key field k can be told
// apart.
TEST_F(ZerocoinWalletRPCTest, ExportedMintsImportWithTheirSecrets)
{
    // A deterministic mint (regenerated from the seed on export, with its key) and an
    // old-kind version-1 mint without a key, one of them spent.
    zerocoin::PrivateCoin coin(Params().GetZerocoinParams(false), ZQ_FIVE, false);
    CDeterministicMint dMint;
    CZerocoinMint mintOld(ZQ_TEN, CBigNum(1234567), CBigNum(89), CBigNum(4242), true, 1, nullptr);
    mintOld.SetTxHash(uint256(9));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        // The mint is derived from count 4; coin receives its secrets, which the exported fields
        // are compared with below.
        ASSERT_TRUE(zwallet->DeriveDeterministicMint(4, ZQ_FIVE, coin, dMint));
        dMint.SetHeight(310);
        wallet->zzelqTracker->Add(dMint, true);
        wallet->zzelqTracker->Add(mintOld, true);
    }

    // With false the spent mint is left out, so the one result is dMint.
    const UniValue unspent = Call("exportzerocoins", "[false]");
    ASSERT_EQ(unspent.size(), 1u);
    EXPECT_EQ(find_value(unspent[0], "id").get_str(), dMint.GetSerialHash().GetHex());
    EXPECT_EQ(find_value(unspent[0], "d").get_int(), 5);
    EXPECT_EQ(find_value(unspent[0], "p").get_str(), coin.GetPublicCoin().GetValue().GetHex());
    EXPECT_EQ(find_value(unspent[0], "s").get_str(), coin.GetSerialNumber().GetHex());
    EXPECT_EQ(find_value(unspent[0], "h").get_int(), 310);
    EXPECT_EQ(find_value(unspent[0], "v").get_int(), 2);
    EXPECT_TRUE(find_value(unspent[0], "k").isStr());
    const UniValue all = Call("exportzerocoins", "[true]");
    ASSERT_EQ(all.size(), 2u);
    // The second argument selects a denomination. 10 leaves mintOld alone in the list; 7 is no
    // denomination and does not filter, so both come back.
    EXPECT_EQ(Call("exportzerocoins", "[true, 10]").size(), 1u);
    EXPECT_EQ(Call("exportzerocoins", "[true, 7]").size(), 2u);
    for (size_t i = 0; i < all.size(); i++) {
        // Version 1 picks out mintOld, so the test does not rely on the order of the export. This
        // mint has no key, so k is null, and u shows it as spent.
        if (find_value(all[i], "v").get_int() == 1) {
            EXPECT_TRUE(find_value(all[i], "k").isNull());
            EXPECT_TRUE(find_value(all[i], "u").get_bool());
        }
    }

    // Into a fresh tracker: the mints come back as zerocoin records with their key.
    {
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->zzelqTracker->ClearMints();
    }
    // ArrayOf wraps the exported array once more, because the command takes the list as its first
    // parameter.
    const UniValue reply = DaemonRPCTable().RunCommand("importzerocoins", ArrayOf({all}));
    EXPECT_EQ(find_value(reply, "added").get_int(), 2);
    // 5 + 10 = 15; the spent mint counts towards the value too.
    EXPECT_EQ(find_value(reply, "value").getValStr(), "15.00000000");
    CZerocoinMint mintImported;
    // The record is found by the hash of the public coin value. Randomness and key must equal the
    // derived ones, or the imported mint could not be spent.
    ASSERT_TRUE(CWalletDB("wallet.dat").ReadZerocoinMint(GetPubCoinHash(coin.GetPublicCoin().GetValue()), mintImported));
    EXPECT_EQ(mintImported.GetRandomness(), coin.GetRandomness());
    CKey key;
    ASSERT_TRUE(mintImported.GetKeyPair(key));
    EXPECT_TRUE(key.GetPubKey() == coin.GetPubKey());
    EXPECT_EQ(find_value(Call("importzerocoins", "[[]]"), "added").get_int(), 0);
}

// Import works through its list element by element with no rollback. strMint holds the fields the
// cases share, so each table row differs in the one thing it gets wrong: no d, a negative d, a
// negative h, or a bad key.
TEST_F(ZerocoinWalletRPCTest, ImportRefusesAMalformedMintAfterTakingTheOnesBefore)
{
    const std::string strMint = "\"p\": \"1f\", \"s\": \"2e\", \"r\": \"3d\", \"t\": \"" + std::string(64, 'a') + "\"";
    const struct {
        std::string strObject;
        int nCode;
        std::string strMessage;
    } cases[] = {
        {"{" + strMint + ", \"h\": 1, \"u\": false}", RPC_INVALID_PARAMETER, "Invalid parameter, missing d key"},
        {"{\"d\": -1, " + strMint + ", \"h\": 1, \"u\": false}", RPC_INVALID_PARAMETER,
         "Invalid parameter, d must be positive"},
        {"{\"d\": 5, " + strMint + ", \"h\": -1, \"u\": false}", RPC_INVALID_PARAMETER,
         "Invalid parameter, h must be positive"},
        {"{\"d\": 5, " + strMint + ", \"h\": 1, \"u\": false, \"v\": 2, \"k\": \"notakey\"}",
         RPC_INVALID_ADDRESS_OR_KEY, "privkey is not valid"},
    };
    for (const auto& c : cases)
        ExpectCallError("importzerocoins", "[[" + c.strObject + "]]", c.nCode, c.strMessage);

    // A denomination outside the eight is taken in without value; a later element that
    // lacks "u" fails after the ones before it were written.
    const std::string strGood = "{\"d\": 7, " + strMint + ", \"h\": 1, \"u\": false}";
    const UniValue reply = Call("importzerocoins", "[[" + strGood + "]]");
    EXPECT_EQ(find_value(reply, "added").get_int(), 1);
    EXPECT_EQ(find_value(reply, "value").getValStr(), "0.00000000");
    // Its p differs from that of strMint, so its record can be looked up on its own after the
    // failed call.
    const std::string strOther = "{\"d\": 1, \"p\": \"4c\", \"s\": \"5b\", \"r\": \"6a\", \"t\": \"" +
                                 std::string(64, 'b') + "\", \"h\": 1, \"u\": false}";
    const std::string strNoUsed = "{\"d\": 1, " + strMint + ", \"h\": 1}";
    EXPECT_TRUE(CallError(DaemonRPCTable(), "importzerocoins", Params("[[" + strOther + ", " + strNoUsed + "]]"))
                    .isObject());
    CZerocoinMint mint;
    EXPECT_TRUE(CWalletDB("wallet.dat").ReadZerocoinMint(GetPubCoinHash(CBigNum(0x4c)), mint));
}

// Each serial is recorded in three places: the tracker, the wallet's spend records and the
// zerocoin database. The command resets a spend whose transaction can no longer be found, and
// erases the chain record when it names that same transaction. So 101 loses its record, 102 is
// reset while the record for another transaction stays, and 103 is left alone.
TEST_F(ZerocoinWalletRPCTest, ResetspentzerocoinResetsOnlyRefusedSpendsAndKeepsOtherChainRecords)
{
    // zerocoinDB is a global pointer; the struct creates the database for this test and, on
    // leaving the scope, deletes it and nulls the pointer, even when an ASSERT returns early.
    struct ScopedZerocoinDB {
        ScopedZerocoinDB() { zerocoinDB = new CZerocoinDB(1 << 20, true); }
        ~ScopedZerocoinDB()
        {
            delete zerocoinDB;
            zerocoinDB = nullptr;
        }
    } db;
    // Serial 101: our spend, refused, the chain record names it. Serial 102: refused too,
    // but the chain record names another transaction. Serial 103: still in the pool.
    CMutableTransaction mtxPool;
    mtxPool.nLockTime = 3;
    OneTxMempool pool;
    pool.tx = CTransaction(mtxPool);
    ScopedSeam<CMempoolTxSource> installPool(SetMempoolTxSource, pool);
    const uint256 txids[] = {uint256(201), uint256(202), pool.tx.GetHash()};
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletDB walletdb("wallet.dat");
        for (int i = 0; i < 3; i++) {
            // The mint is added as used; its public value is 1000 + i and its serial 101 + i,
            // which ties it to the spend record below.
            CZerocoinMint mint(ZQ_ONE, CBigNum(1000 + i), CBigNum(7), CBigNum(101 + i), true, 1, nullptr);
            wallet->zzelqTracker->Add(mint, true);
            CZerocoinSpendRecord spend;
            spend.bnSerial = CBigNum(101 + i);
            spend.hashSpendTx = txids[i];
            spend.bnPubcoin = CBigNum(1000 + i);
            spend.denomination = ZQ_ONE;
            ASSERT_TRUE(walletdb.WriteZerocoinSpendSerialEntry(spend));
        }
        ASSERT_TRUE(zerocoinDB->WriteCoinSpendBatch(
            {{CBigNum(101), txids[0]}, {CBigNum(102), uint256(999)}, {CBigNum(103), txids[2]}}));
    }

    const UniValue restored = find_value(Call("resetspentzerocoin"), "restored");
    ASSERT_EQ(restored.size(), 2u);
    std::set<std::string> setSerials;
    for (size_t i = 0; i < restored.size(); i++)
        setSerials.insert(find_value(restored[i], "serial").get_str());
    EXPECT_EQ(setSerials, (std::set<std::string>{CBigNum(101).GetHex(), CBigNum(102).GetHex()}));

    uint256 txid;
    EXPECT_FALSE(zerocoinDB->ReadCoinSpendBySerial(CBigNum(101), txid));
    EXPECT_TRUE(zerocoinDB->ReadCoinSpendBySerial(CBigNum(102), txid));
    EXPECT_TRUE(zerocoinDB->ReadCoinSpendBySerial(CBigNum(103), txid));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_FALSE(wallet->zzelqTracker->Get(ZerocoinValueHash(CBigNum(101))).isUsed);
        EXPECT_FALSE(wallet->zzelqTracker->Get(ZerocoinValueHash(CBigNum(102))).isUsed);
        EXPECT_TRUE(wallet->zzelqTracker->Get(ZerocoinValueHash(CBigNum(103))).isUsed);
    }
    // The records of 101 and 102 are gone; the one left belongs to 103.
    EXPECT_EQ(CWalletDB("wallet.dat").ListSpentSerials().size(), 1u);
}

TEST_F(ZerocoinWalletRPCTest, MintzerocoinIsRefusedOffTheRegressionTestNetworkBeforeItsArguments)
{
    ExpectCallError("mintzerocoin", "[10]", RPC_WALLET_ERROR, "zZELQ minting is DISABLED");
    // These arguments are of the wrong kind, yet the answer is the same, which shows that the
    // network check comes first.
    ExpectCallError("mintzerocoin", "[\"ten\", 5]", RPC_WALLET_ERROR, "zZELQ minting is DISABLED");
}

class ZerocoinMintRPCTest : public ZerocoinWalletRPCTest
{
protected:
    // The base set-up takes its chain from Network, so this override moves the same fixture to the
    // regression-test network, where mintzerocoin gets past its network check.
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }
};

TEST_F(ZerocoinMintRPCTest, MintzerocoinChecksItsArgumentsAndPassesTheWalletsRefusals)
{
    // An absent utxo list and an empty one differ: without a list the wallet lacks funds, while an
    // empty list is refused for holding no usable output. The txid ab passes the hex check
    // although it is short, so its two cases reach the vout check and the wallet.
    const struct {
        std::string strParams;
        int nCode;
        std::string strMessage;
    } cases[] = {
        {"[0]", RPC_WALLET_ERROR, "Invalid amount"},
        {"[10]", RPC_WALLET_ERROR, "Insufficient funds"},
        {"[10, []]", RPC_WALLET_ERROR, "Error: No valid utxo!"},
        {"[10, [5]]", RPC_INVALID_PARAMETER, "Invalid parameter, expected object"},
        {"[10, [{\"txid\": \"xyz\", \"vout\": 0}]]", RPC_INVALID_PARAMETER, "Invalid parameter, expected hex txid"},
        {"[10, [{\"txid\": \"ab\", \"vout\": -1}]]", RPC_INVALID_PARAMETER,
         "Invalid parameter, vout must be positive"},
        // A vout of 0 is an outpoint; the wallet holds no such output.
        {"[10, [{\"txid\": \"ab\", \"vout\": 0}]]", RPC_WALLET_ERROR, "Insufficient funds"},
    };
    for (const auto& c : cases)
        ExpectCallError("mintzerocoin", c.strParams, c.nCode, c.strMessage);
    // A refused mint must not use up a count, or the deterministic sequence would get gaps.
    EXPECT_EQ(zwallet->GetCountLastUsed(), 0u);
    // Three arguments: the help.
    const UniValue help = CallError(DaemonRPCTable(), "mintzerocoin", Params("[1, [], 3]"));
    ASSERT_TRUE(help.isObject());
    // rfind with position 0 can match at the start alone, so this is a starts-with test on the
    // help text.
    EXPECT_EQ(find_value(help, "message").get_str().rfind("mintzerocoin amount ( utxos )\n", 0), 0u);

    FakeSporkSource sporks;
    // The value 0 makes the maintenance mode count as active, since a spork is on once its time
    // has passed.
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = 0;
    ScopedSeam<CSporkSource> installSporks(SetSporkSource, sporks);
    ExpectCallError("mintzerocoin", "[10]", RPC_WALLET_ERROR, "zZELQ is currently disabled due to maintenance.");
}

} // namespace

namespace {

// Makes a new random private key with a compressed public key and returns it in its Base58Check
// text form. The text differs from call to call, so a case must not depend on its value.
std::string KeyText()
{
    CKey key;
    key.MakeNewKey(true);
    CBase58Secret secret;
    secret.SetKey(key);
    return secret.ToString();
}

// Drives the spend commands to their refusals on a wallet without zerocoins, so the message shows
// which check came first. For the address, hash and key cases, the argument error has to come
// before the lookup of a mint or of funds.
TEST_F(ZerocoinWalletRPCTest, SpendCommandsCheckTheirArgumentsBeforeTheWallet)
{
    const std::string strHash = "[[\"" + std::string(64, 'a') + "\"]]";
    // Builds a list of eight hashes, one more than the seven a spend may hold. The hashes are
    // valid hex, so the count is what gets refused.
    std::string strEight = "[[";
    for (int i = 0; i < 8; i++)
        strEight += std::string(i ? "," : "") + "\"" + std::string(64, 'b') + "\"";
    strEight += "]]";
    const std::string strKey = KeyText();
    const struct {
        std::string strMethod;
        std::string strParams;
        int nCode;
        std::string strMessage;
    } cases[] = {
        // Off the regression-test network: no minted change, no old spend.
        {"spendzerocoin", "[10, true, false]", RPC_WALLET_ERROR, "zZELQ minting is DISABLED, cannot mint change"},
        {"spendzerocoin", "[10, false, false, \"\", false]", RPC_WALLET_ERROR,
         "zZELQ old spend only available in regtest for tests purposes"},
        {"spendzerocoin", "[10, false, false, \"\", true]", RPC_WALLET_ERROR,
         "You don't have enough Zerocoins in your wallet"},
        {"spendzerocoin", "[10, false, false, \"notanaddress\"]", RPC_INVALID_ADDRESS_OR_KEY,
         "Invalid ZELQuent address"},
        {"spendzerocoinmints", "[[]]", RPC_WALLET_ERROR, "No zerocoin selected"},
        {"spendzerocoinmints", strEight, RPC_WALLET_ERROR, "Too many mints included. Maximum zerocoins per spend: 7"},
        {"spendzerocoinmints", "[[\"xyz\"]]", RPC_INVALID_PARAMETER, "Invalid parameter, expected hex serial hash"},
        {"spendzerocoinmints", strHash, RPC_WALLET_ERROR,
         "Failed to fetch mint associated with serial hash " + std::string(64, 'a')},
        // Denomination 7 is no denomination: a spend of nothing.
        {"spendrawzerocoin", "[\"ab\", \"cd\", 7, \"" + strKey + "\"]", RPC_WALLET_ERROR,
         "Value is below the smallest available denomination (= 1) of zZELQ"},
        {"spendrawzerocoin", "[\"ab\", \"cd\", 10, \"" + strKey.substr(1) + "\"]", RPC_INVALID_ADDRESS_OR_KEY,
         "privkey is not valid"},
        {"createrawzerocoinstake", "[\"abc\"]", RPC_INVALID_PARAMETER, "Invalid parameter, expected hex serial hash"},
        {"createrawzerocoinstake", "[\"" + std::string(64, 'a') + "\"]", RPC_WALLET_ERROR,
         "Failed to fetch mint associated with serial hash " + std::string(64, 'a')},
        {"createrawzerocoinpublicspend", "[\"a-\"]", RPC_INVALID_PARAMETER,
         "Invalid parameter, expected hex serial hash"},
        {"createrawzerocoinpublicspend", "[\"ab\", \"notanaddress\"]", RPC_INVALID_ADDRESS_OR_KEY,
         "Invalid ZELQuent address"},
        {"createrawzerocoinpublicspend", "[\"ab\"]", RPC_WALLET_ERROR,
         "Failed to fetch mint associated with serial hash ab"},
    };
    for (const auto& c : cases)
        ExpectCallError(c.strMethod, c.strParams, c.nCode, c.strMessage);

    // The maintenance spork refuses before any argument is read.
    FakeSporkSource sporks;
    sporks.mapValues[SPORK_16_ZEROCOIN_MAINTENANCE_MODE] = 0;
    ScopedSeam<CSporkSource> installSporks(SetSporkSource, sporks);
    for (const char* pszMethod : {"spendzerocoin", "createrawzerocoinstake"})
        ExpectCallError(pszMethod, std::string(pszMethod) == "spendzerocoin" ? "[\"x\", 1, 2]" : "[5]",
                        RPC_WALLET_ERROR, "zZELQ is currently disabled due to maintenance.");
}

TEST(ZerocoinSpendReport, TheChecksumShowsItsLeastSignificantByteFirst)
{
    // 0x12345678 is printed byte by byte from the low end: 78, 56, 34, 12.
    EXPECT_EQ(ChecksumHex(0x12345678), "78563412");
    // Leading zeros are kept, so the text has eight digits even for 0.
    EXPECT_EQ(ChecksumHex(0), "00000000");
}

} // namespace
