// Creating, committing, relaying and rebroadcasting wallet transactions: the amount and
// dust checks, change and the fee loop, the fee rule's limits, the keypool failure, the
// commit's order (record, pool, relay) and the rebroadcast's schedule.

#include "wallet/createtransaction.h"

#include "chainstate.h"
#include "mempoolaccept.h"
#include "peernetwork.h"
#include "relaypolicy.h"
#include "script/interpreter.h"
#include "script/sign.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/walletspendsetup.h"
#include "utilmoneystr.h"
#include "utiltime.h"
#include "wallet/coincontrol.h"
#include "wallet/db.h"
#include "wallet/walletsettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::pair<CScript, CAmount>> Recipients;

CScript ForeignScript()
{
    CKey key;
    key.MakeNewKey(true);
    return GetScriptForDestination(key.GetPubKey().GetID());
}

class CreateTransactionTest : public WalletSpendTestingSetup
{
protected:
    struct Result {
        bool fOk = false;
        CWalletTx wtx;
        CAmount nFee = 0;
        std::string strFail;
    };

    Result Create(const Recipients& vecSend, const CCoinControl* coinControl = nullptr, bool useIX = false)
    {
        Result r;
        CReserveKey reservekey(wallet.get());
        r.fOk = wallet->CreateTransaction(vecSend, r.wtx, reservekey, r.nFee, r.strFail, coinControl, COINS_ALL, useIX);
        return r;
    }

    /** The value the transaction's inputs spend, from the wallet. */
    CAmount ValueIn(const CTransaction& tx)
    {
        CAmount n = 0;
        for (const CTxIn& txin : tx.vin)
            n += wallet->GetWalletTx(txin.prevout.hash)->vout[txin.prevout.n].nValue;
        return n;
    }

    static unsigned int Size(const CTransaction& tx)
    {
        return static_cast<unsigned int>(GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    }

    static CAmount FeeForSize(const CTransaction& tx)
    {
        return CWallet::GetMinimumFee(Size(tx), nTxConfirmTarget, mempool);
    }

    const CScript scriptTo = ForeignScript();
};

TEST_F(CreateTransactionTest, AmountsMustBePositiveAndInTheMoneyRange)
{
    AddCoin(10 * COIN);
    const CAmount nMax = std::numeric_limits<CAmount>::max();
    const struct {
        std::vector<CAmount> vAmounts;
        const char* pszFail;
    } cases[] = {
        {{}, "Transaction amounts must be positive"},
        {{-1}, "Transaction amounts must be positive"},
        {{-1, 2 * COIN}, "Transaction amounts must be positive"},
        {{nMax}, "Transaction amounts out of range"},
        {{std::numeric_limits<CAmount>::min()}, "Transaction amounts out of range"},
        {{Params().MaxMoneyOut(), 1}, "Transaction amounts out of range"},
    };
    for (const auto& c : cases) {
        Recipients vecSend;
        for (CAmount n : c.vAmounts)
            vecSend.emplace_back(scriptTo, n);
        const Result r = Create(vecSend);
        EXPECT_FALSE(r.fOk);
        EXPECT_EQ(r.strFail, c.pszFail);
    }
}

TEST_F(CreateTransactionTest, DustRecipientsFailOnlyWithCoinControl)
{
    const CWalletTx& coin = AddCoin(1 * COIN);
    CCoinControl coinControl;
    coinControl.Select(COutPoint(coin.GetHash(), 0));
    // 3 x 10,000 x (34 + 148) / 1,000 = 5,460 for a pay-to-key-hash output.
    EXPECT_EQ(Create({{scriptTo, 5459}}, &coinControl).strFail, "Transaction amount too small");
    EXPECT_TRUE(Create({{scriptTo, 5460}}, &coinControl).fOk);
    EXPECT_TRUE(Create({{scriptTo, 5459}}).fOk);
}

TEST_F(CreateTransactionTest, DustChangeBecomesFeeAndTheKeyGoesBack)
{
    AddCoin(1 * COIN);
    const unsigned int nPool = wallet->GetKeyPoolSize();
    const Result r = Create({{scriptTo, 1 * COIN - 3000}});
    ASSERT_TRUE(r.fOk) << r.strFail;
    ASSERT_EQ(r.wtx.vout.size(), 1u);
    EXPECT_EQ(r.nFee, 3000);
    EXPECT_GT(r.nFee, FeeForSize(r.wtx));
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
}

TEST_F(CreateTransactionTest, FeePassPullsInAnotherInput)
{
    AddCoin(1 * COIN);
    AddCoin(1 * COIN);
    const Result r = Create({{scriptTo, 1 * COIN}});
    ASSERT_TRUE(r.fOk) << r.strFail;
    // The first pass takes one coin exactly; its fee needs the second.
    EXPECT_EQ(r.wtx.vin.size(), 2u);
    ASSERT_EQ(r.wtx.vout.size(), 2u);
    EXPECT_EQ(r.nFee, FeeForSize(r.wtx));
    EXPECT_EQ(ValueIn(r.wtx) - r.wtx.GetValueOut(), r.nFee);
}

TEST_F(CreateTransactionTest, ManyInputsPayTheFeeOfTheSizeTheySend)
{
    // About 150 inputs: deterministic signatures would differ in length by a byte here and
    // there, and any fee worked out before signing would miss the signed size.
    for (int i = 0; i < 200; i++)
        AddCoin(CENT + i);
    const Result r = Create({{scriptTo, 3 * COIN / 2}});
    ASSERT_TRUE(r.fOk) << r.strFail;
    ASSERT_GT(r.wtx.vin.size(), 140u);
    ASSERT_EQ(r.wtx.vout.size(), 2u);
    EXPECT_EQ(r.nFee, FeeForSize(r.wtx));
    EXPECT_EQ(ValueIn(r.wtx) - r.wtx.GetValueOut(), r.nFee);
    for (unsigned int i = 0; i < r.wtx.vin.size(); i++) {
        const CTxIn& txin = r.wtx.vin[i];
        const CScript& scriptPubKey = wallet->GetWalletTx(txin.prevout.hash)->vout[txin.prevout.n].scriptPubKey;
        EXPECT_TRUE(VerifyScript(txin.scriptSig, scriptPubKey, SCRIPT_FLAG_P2SH | SCRIPT_FLAG_STRICT_ENCODING |
                                 SCRIPT_FLAG_STRICT_DER | SCRIPT_FLAG_MINIMAL_DATA,
                                 TransactionSignatureChecker(&r.wtx, i), nullptr))
            << i;
        CScript::const_iterator pc = txin.scriptSig.begin();
        opcodetype opcode;
        std::vector<unsigned char> vchSig;
        ASSERT_TRUE(txin.scriptSig.ReadOp(pc, opcode, vchSig));
        EXPECT_EQ(vchSig.size(), FIXED_SIGNATURE_SIZE) << i;
    }
}

TEST_F(CreateTransactionTest, FeeSettingsAtTheirLimits)
{
    AddCoin(100 * COIN, 250);
    // -maxtxfee below the relay fee for the size.
    maxTxFee = 1000;
    EXPECT_EQ(Create({{scriptTo, 10 * COIN}}).strFail, "Transaction too large for fee policy");
    maxTxFee = DEFAULT_MAXIMUM_TRANSACTION_FEE;

    // A fee rate whose fee the memory pool would refuse as absurd: named before anything is
    // committed (0.5 per kB, and at least that, is far above 10,000 times the relay fee of
    // a small transaction).
    payTxFee = CFeeRate(COIN / 2);
    const Result absurd = Create({{scriptTo, 10 * COIN}});
    EXPECT_FALSE(absurd.fOk);
    const std::string strPrefix = "The fee of 0.50 ZELQ is above the memory pool's limit of ";
    ASSERT_EQ(absurd.strFail.compare(0, strPrefix.size(), strPrefix), 0) << absurd.strFail;
    // One input and two outputs, of a size the signatures' lengths decide.
    const unsigned int nBytes = std::stoi(absurd.strFail.substr(absurd.strFail.find("transaction of ") + 15));
    EXPECT_GT(nBytes, 200u);
    EXPECT_LT(nBytes, 300u);
    EXPECT_EQ(absurd.strFail, strPrefix + FormatAmount(GetAbsurdFeeLimit(nBytes)) + " ZELQ for a transaction of " +
                                  std::to_string(nBytes) + " bytes: lower it with settxfee");
    payTxFee = CFeeRate(0);

    // Old, large coins give priority enough to go free with -sendfreetransactions.
    fSendFreeTransactions = true;
    Result r = Create({{scriptTo, 10 * COIN}});
    ASSERT_TRUE(r.fOk) << r.strFail;
    EXPECT_LE(Size(r.wtx), MAX_FREE_CREATED_TX_SIZE);
    EXPECT_EQ(r.nFee, 0);
    fSendFreeTransactions = false;
    r = Create({{scriptTo, 10 * COIN}});
    ASSERT_TRUE(r.fOk) << r.strFail;
    EXPECT_EQ(r.nFee, FeeForSize(r.wtx));

    // An instant send asks for six confirmations and pays at least a cent.
    r = Create({{scriptTo, 10 * COIN}}, nullptr, true);
    ASSERT_TRUE(r.fOk) << r.strFail;
    EXPECT_EQ(r.nFee, CENT);
    AddCoin(500 * COIN, 5);
    EXPECT_EQ(Create({{scriptTo, 200 * COIN}}, nullptr, true).strFail,
              "Insufficient funds. RorurO requires inputs with at least 6 confirmations, you might need to wait a "
              "few minutes and try again.");
}

TEST_F(CreateTransactionTest, NoChangeKeyOnALockedWalletWithAnEmptyPool)
{
    AddCoin(10 * COIN);
    ASSERT_TRUE(wallet->EncryptWallet(LockedString("pass phrase")));
    {
        LOCK(wallet->cs_wallet);
        wallet->setKeyPool.clear();
    }
    const Result r = Create({{scriptTo, 1 * COIN}});
    EXPECT_FALSE(r.fOk);
    EXPECT_TRUE(IsKeypoolRanOutFailure(r.strFail)) << r.strFail;
}

TEST_F(CreateTransactionTest, RandomSendsPayExactlyTheFeeTheirSizeNeeds)
{
    std::mt19937 engine(4711);
    std::vector<CAmount> vCoinValues;
    std::vector<COutPoint> vOutpoints;
    for (int i = 0; i < 40; i++) {
        vCoinValues.push_back(std::uniform_int_distribution<CAmount>(CENT, 20 * COIN)(engine));
        vOutpoints.emplace_back(AddCoin(vCoinValues.back(), 10 + i).GetHash(), 0);
    }
    const CScript scriptOther = ForeignScript();
    // A pay-to-key-hash change output below this is dust.
    const CAmount nDustChange = 5460;
    int nWithChange = 0;
    int nWithout = 0;
    for (int nSend = 0; nSend < 1000; nSend++) {
        // Some sends spend one chosen coin less a little, so that the change is dust or
        // nothing.
        CCoinControl coinControl;
        Recipients vecSend;
        if (engine() % 4 == 0) {
            const size_t nCoin = engine() % vOutpoints.size();
            coinControl.Select(vOutpoints[nCoin]);
            vecSend.emplace_back(scriptTo, vCoinValues[nCoin] - std::uniform_int_distribution<CAmount>(1000, 9000)(engine));
        } else {
            vecSend.emplace_back(scriptTo, std::uniform_int_distribution<CAmount>(CENT / 10, 40 * COIN)(engine));
            if (engine() % 4 == 0)
                vecSend.emplace_back(scriptOther, std::uniform_int_distribution<CAmount>(CENT, 10 * COIN)(engine));
        }
        const Result r = Create(vecSend, coinControl.HasSelected() ? &coinControl : nullptr);
        if (!r.fOk) {
            ASSERT_EQ(r.strFail, "Insufficient funds.");
            continue;
        }
        ASSERT_EQ(ValueIn(r.wtx) - r.wtx.GetValueOut(), r.nFee);
        const CAmount nNeeded = FeeForSize(r.wtx);
        if (r.wtx.vout.size() > vecSend.size()) {
            nWithChange++;
            ASSERT_EQ(r.nFee, nNeeded) << "send " << nSend;
        } else {
            nWithout++;
            ASSERT_GE(r.nFee, nNeeded) << "send " << nSend;
            // What is left over is change that would be dust once it paid for its own
            // 34 bytes.
            const CAmount nChangeBytesFee = CWallet::GetMinimumFee(Size(r.wtx) + 34, nTxConfirmTarget, mempool) - nNeeded;
            ASSERT_LT(r.nFee - nNeeded, nDustChange + nChangeBytesFee) << "send " << nSend;
        }
    }
    // Both kinds occurred.
    EXPECT_GT(nWithChange, 0);
    EXPECT_GT(nWithout, 0);
}

class CommitTransactionTest : public CreateTransactionTest
{
protected:
    FakePeerNetwork network;
    ScopedSeam<CPeerNetwork> installNetwork{SetPeerNetwork, network};
    std::vector<std::string> vRelayed;

    void SetUp() override
    {
        CreateTransactionTest::SetUp();
        network.fnObserve = [this](const std::string& strCall, const CTransaction& tx) {
            vRelayed.push_back(strCall + " " + tx.GetHash().ToString());
        };
    }

    bool Commit(CWalletTx& wtx, const std::string& strCommand = "tx", bool* pfNotWritten = nullptr)
    {
        CReserveKey reservekey(wallet.get());
        CAmount nFee = 0;
        std::string strFail;
        EXPECT_TRUE(wallet->CreateTransaction({{scriptTo, 3 * COIN}}, wtx, reservekey, nFee, strFail)) << strFail;
        return wallet->CommitTransaction(wtx, reservekey, strCommand, pfNotWritten);
    }
};

TEST_F(CommitTransactionTest, RecordsSubmitsAndRelays)
{
    AddCoin(10 * COIN);
    AddCoin(10 * COIN);
    for (const char* pszCommand : {"tx", "lq"}) {
        vRelayed.clear();
        CWalletTx wtx;
        ASSERT_TRUE(Commit(wtx, pszCommand));
        EXPECT_TRUE(mempool.Exists(wtx.GetHash()));
        LOCK(wallet->cs_wallet);
        EXPECT_NE(wallet->GetWalletTx(wtx.GetHash()), nullptr);
        EXPECT_EQ(wallet->mapRequestCount.at(wtx.GetHash()), 0);
        // Without a lock store an "lq" send goes out as a plain transaction.
        EXPECT_EQ(vRelayed, std::vector<std::string>{"relay " + wtx.GetHash().ToString()});
        // The change key is the wallet's for good.
        for (const CTxOut& txout : wtx.vout) {
            if (txout.scriptPubKey != scriptTo) {
                EXPECT_EQ(wallet->IsMine(txout), ISMINE_SPENDABLE);
            }
        }
    }
}

TEST_F(CommitTransactionTest, FailedRecordSubmitsNothing)
{
    AddCoin(10 * COIN);
    const unsigned int nPool = wallet->GetKeyPoolSize();
    walletDbEnv.RefuseWrites("wallet.dat");
    CWalletTx wtx;
    bool fNotWritten = false;
    EXPECT_FALSE(Commit(wtx, "tx", &fNotWritten));
    EXPECT_TRUE(fNotWritten);
    EXPECT_FALSE(mempool.Exists(wtx.GetHash()));
    EXPECT_TRUE(vRelayed.empty());
    LOCK2(cs_main, wallet->cs_wallet);
    EXPECT_EQ(wallet->GetWalletTx(wtx.GetHash()), nullptr);
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
    EXPECT_EQ(wallet->GetBalance(), 10 * COIN);
}

TEST_F(CommitTransactionTest, RefusedByThePoolIsNotKept)
{
    // The chain's coins view no longer holds the coin: the pool misses the input.
    const CWalletTx& coin = AddCoin(10 * COIN);
    {
        LOCK(cs_main);
        pcoinsTip->ModifyCoins(coin.GetHash())->Clear();
    }
    CWalletTx wtx;
    bool fNotWritten = true;
    EXPECT_FALSE(Commit(wtx, "tx", &fNotWritten));
    EXPECT_FALSE(fNotWritten);
    EXPECT_TRUE(vRelayed.empty());
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_EQ(wallet->GetWalletTx(wtx.GetHash()), nullptr);
        EXPECT_EQ(wallet->wtxOrdered.size(), 1u);
        EXPECT_FALSE(wallet->IsSpent(coin.GetHash(), 0));
        EXPECT_EQ(wallet->GetBalance(), 10 * COIN);
    }
    // Nor in the file: a restart would offer it to the pool again.
    const uint256 hashCoin = coin.GetHash(); // coin goes with the wallet
    wallet.reset();
    wallet.reset(new CWallet("wallet.dat"));
    bool fFirstRun = false;
    ASSERT_EQ(wallet->LoadWallet(fFirstRun), LOAD_OK);
    LOCK(wallet->cs_wallet);
    EXPECT_EQ(wallet->mapWallet.count(wtx.GetHash()), 0u);
    EXPECT_EQ(wallet->mapWallet.count(hashCoin), 1u);
}

TEST_F(CommitTransactionTest, RebroadcastFollowsItsSchedule)
{
    SetMockedTime(1700000000);
    const CWalletTx& old = AddCoin(1 * COIN, 0);
    SetMockedTime(1700000400);
    const CWalletTx& recent = AddCoin(2 * COIN, 0);
    AddCoin(3 * COIN, 5);
    nTimeBestReceived = 1700000500;

    // The first call only schedules.
    wallet->ResendWalletTransactions();
    EXPECT_TRUE(vRelayed.empty());
    SetMockedTime(1700000400 + 1800);
    wallet->ResendWalletTransactions();
    // Received more than 5 minutes before the tip, in the pool: only the old one.
    EXPECT_EQ(vRelayed, std::vector<std::string>{"relay " + old.GetHash().ToString()});
    // No new tip since: nothing, however late.
    vRelayed.clear();
    SetMockedTime(1700000400 + 3 * 1800 + 1);
    wallet->ResendWalletTransactions();
    EXPECT_TRUE(vRelayed.empty());
    // A new tip: both are old enough now, in the order received.
    nTimeBestReceived = 1700000400 + 4 * 1800;
    SetMockedTime(1700000400 + 5 * 1800 + 2);
    wallet->ResendWalletTransactions();
    EXPECT_EQ(vRelayed, (std::vector<std::string>{"relay " + old.GetHash().ToString(),
                                                   "relay " + recent.GetHash().ToString()}));
}

} // namespace
