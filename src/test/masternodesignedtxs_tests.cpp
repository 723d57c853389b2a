/*
 * Follows a transaction signed by a masternode from its signed text, through the check against the
 * masternode list, to a stored record that peers can fetch. The fixture lists one masternode in
 * the global list, and Sign makes the signatures that the tests then spoil one way at a time.
 * CheckMasternodeTx only judges; MasternodeTxAccepted, called under cs_main, spends the allowance
 * and writes the record to masternodeSignedTxs. The last tests fill that table directly, with
 * empty signatures, to try its pruning by pool, age and size.
 */
#include "chainlocks.h"
#include "getdata.h"
#include "key.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodesignedtxs.h"
#include "masternode/obfuscationsigner.h"
#include "p2pmessagetestutil.h"
#include "test/util/masternodesetup.h"
#include "test/util/seams.h"
#include "txmempool.h"
#include "utiltime.h"

#include <gtest/gtest.h>

namespace
{

// A plain function, so that the fixture can register the member call by address.
void ClearPool()
{
    mempool.Clear();
}

class MasternodeSignedTxTest : public MessageHandlingTest
{
protected:
    MasternodeSignedTxTest()
    {
        // The list and the pool are process globals: entries left by one test would be found by
        // the next.
        AddProcessStateReset(&ResetMasternodeState);
        AddProcessStateReset(&ClearPool);
    }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        MessageHandlingTest::SetUp();
        keyOperator.MakeNewKey(true);
        mn.vin = CTxIn(COutPoint(uint256(1), 0));
        mn.addr = CService(CNetAddr("8.8.4.4"), 51476);
        // One key plays both roles here; the check test later changes only pubKeyMasternode to
        // tell them apart.
        mn.pubKeyCollateralAddress = keyOperator.GetPubKey();
        mn.pubKeyMasternode = keyOperator.GetPubKey();
        ASSERT_TRUE(masternodeMan.Add(mn));
        SetMessageHandoff(HandoffSlot::MasternodeList, &masternodeListHandoff);
    }

    // The input and output are fixed, so nLockTime alone sets the hash: Tx(0) and Tx(1) differ,
    // while a second Tx(0) has the same hash and can stand in for the first.
    static CTransaction Tx(uint32_t nLockTime)
    {
        CMutableTransaction tx;
        tx.vin.emplace_back(COutPoint(uint256(9), 0));
        tx.vout.emplace_back(COIN, CScript() << OP_TRUE);
        tx.nLockTime = nLockTime;
        return CTransaction(tx);
    }

    // nSigTime goes into the record and nSignedTime into the signed text. Equal values give a
    // signature that verifies; 100 with 101 gives one that does not, since the checker sees only
    // the record's 100. EXPECT_TRUE is used because ASSERT_TRUE cannot return from a function with
    // a result.
    CMasternodeTxSignature Sign(const CTransaction& tx, int64_t nSigTime, int64_t nSignedTime, const CKey& key) const
    {
        CMasternodeTxSignature sig;
        sig.vin = mn.vin;
        sig.nSigTime = nSigTime;
        std::string strError;
        EXPECT_TRUE(CObfuScationSigner::SignMessage(MasternodeSignedTxText(tx.GetHash(), nSignedTime), strError,
                                                    sig.vchSig, key));
        return sig;
    }

    // Reads the list's current entry, not the fixture's mn. The vin has to be listed, because the
    // result of Find is dereferenced at once.
    static bool FreeTxAllowed(const CTxIn& vin) { return masternodeMan.Find(vin)->fFreeTxAllowed; }

    // Lasts as long as the fixture object, which is one test; through it the free
    // IsMixingBroadcastTx reaches this table.
    ScopedSeam<CMixingBroadcasts> installTable{SetMixingBroadcasts, masternodeSignedTxs};
    CKey keyOperator;
    CMasternode mn;
};

TEST_F(MasternodeSignedTxTest, TheSignedTextIsTheTxidInHexThenTheTimeInDecimal)
{
    const CTransaction tx = Tx(0);
    // No separator stands between the hash and the time, and a negative time keeps its minus sign.
    EXPECT_EQ(tx.GetHash().ToString() + "1700000000", MasternodeSignedTxText(tx.GetHash(), 1700000000));
    EXPECT_EQ(tx.GetHash().ToString() + "-5", MasternodeSignedTxText(tx.GetHash(), -5));
}

TEST_F(MasternodeSignedTxTest, TheCheckUsesTheCurrentEntrysKeyAndAllowance)
{
    const CTransaction tx = Tx(0);
    CKey keyOther;
    keyOther.MakeNewKey(true);
    CMasternodeTxSignature unlisted = Sign(tx, 100, 100, keyOperator);
    // Changed after signing: the text covers only the hash and the time, so the signature still
    // fits and the collateral alone decides the result.
    unlisted.vin = CTxIn(COutPoint(uint256(2), 0));
    CMasternodeTxSignature truncated = Sign(tx, 100, 100, keyOperator);
    // Leaves 64 of the 65 bytes of a compact signature.
    truncated.vchSig.pop_back();
    const struct {
        const char* pszCase;
        CMasternodeTxSignature sig;
        MasternodeTxCheck expected;
    } cases[] = {
        {"signed", Sign(tx, 100, 100, keyOperator), MasternodeTxCheck::Signed},
        {"no masternode of that collateral", unlisted, MasternodeTxCheck::NotInList},
        {"signed over another signing time", Sign(tx, 100, 101, keyOperator), MasternodeTxCheck::BadSignature},
        {"signed by another key", Sign(tx, 100, 100, keyOther), MasternodeTxCheck::BadSignature},
        {"a 64-byte signature", truncated, MasternodeTxCheck::BadSignature},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, masternodeListHandoff.CheckMasternodeTx(tx, c.sig)) << c.pszCase;
    EXPECT_TRUE(FreeTxAllowed(mn.vin)) << "a check spends nothing";

    // An entry whose operating key changed since the transaction was signed refuses it.
    masternodeMan.Modify(mn.vin, [&](CMasternode& entry) { entry.pubKeyMasternode = keyOther.GetPubKey(); });
    // keyOperator is still the entry's collateral key, so the refusal shows that this key is not
    // taken in place of the operating one.
    EXPECT_EQ(MasternodeTxCheck::BadSignature, masternodeListHandoff.CheckMasternodeTx(tx, Sign(tx, 100, 100, keyOperator)));
}

TEST_F(MasternodeSignedTxTest, AnAcceptedTransactionSpendsTheAllowanceAndIsStoredOnce)
{
    const CTransaction tx = Tx(0);
    const CMasternodeTxSignature sig = Sign(tx, 100, 100, keyOperator);
    ASSERT_EQ(MasternodeTxCheck::Signed, masternodeListHandoff.CheckMasternodeTx(tx, sig));
    {
        LOCK(cs_main);
        masternodeListHandoff.MasternodeTxAccepted(tx, sig);
    }
    EXPECT_FALSE(FreeTxAllowed(mn.vin));
    EXPECT_TRUE(IsMixingBroadcastTx(tx.GetHash())) << "the pool sees the table once installed";
    EXPECT_TRUE(masternodeSignedTxs.IsMixingBroadcastTx(tx.GetHash()));

    // A second record for the same transaction keeps the first.
    {
        LOCK(cs_main);
        // Goes straight to acceptance, past the check that would now refuse it; the first record's
        // time of 100 has to survive.
        masternodeListHandoff.MasternodeTxAccepted(tx, Sign(tx, 200, 200, keyOperator));
    }
    EXPECT_EQ(100, masternodeSignedTxs.Get(tx.GetHash())->sig.nSigTime);

    // The same masternode's next one, even for another transaction, is dropped.
    const CTransaction txNext = Tx(1);
    EXPECT_EQ(MasternodeTxCheck::AllowanceSpent,
              masternodeListHandoff.CheckMasternodeTx(txNext, Sign(txNext, 300, 300, keyOperator)));
}

TEST_F(MasternodeSignedTxTest, ARecordIsKnownAsTypeSixteenAndServedAsAnMxtx)
{
    const CTransaction tx = Tx(0);
    const CMasternodeTxSignature sig = Sign(tx, 100, 100, keyOperator);
    std::unique_ptr<CNode> node = HandshakenPeer();
    // Empties the queue of what the handshake sent, so that the replies below stand alone.
    TakeSent(*node);
    const CInv inv(16, tx.GetHash());
    CDataStream ssGetData(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssGetData << std::vector<CInv>{inv};
    {
        LOCK(cs_main);
        EXPECT_FALSE(AlreadyHave(inv));
    }
    ASSERT_TRUE(ReceiveMessage(*node, "getdata", ssGetData));
    ASSERT_EQ(std::vector<std::string>{"notfound"}, Commands(TakeSent(*node)));

    {
        LOCK(cs_main);
        masternodeListHandoff.MasternodeTxAccepted(tx, sig);
        EXPECT_TRUE(AlreadyHave(inv));
    }
    ASSERT_TRUE(ReceiveMessage(*node, "getdata", ssGetData));
    std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(std::vector<std::string>{"mxtx"}, Commands(vSent));
    CTransaction txRead;
    CMasternodeTxSignature sigRead;
    // The order of the fields on the wire; the empty payload afterwards shows that nothing follows
    // the time.
    vSent[0].payload >> txRead >> sigRead.vin >> sigRead.vchSig >> sigRead.nSigTime;
    EXPECT_TRUE(vSent[0].payload.empty());
    EXPECT_EQ(tx.GetHash(), txRead.GetHash());
    EXPECT_EQ(sig.vin, sigRead.vin);
    EXPECT_EQ(sig.vchSig, sigRead.vchSig);
    EXPECT_EQ(sig.nSigTime, sigRead.nSigTime);
}

TEST_F(MasternodeSignedTxTest, RecordsGoWhenTheirTransactionLeavesThePoolOrAfterAnHour)
{
    SetMockedTime(1700000000);
    const CTransaction txInPool = Tx(0), txGone = Tx(1);
    mempool.AddUnchecked(txInPool.GetHash(), CTxMemPoolEntry(txInPool, 0, GetTimeOrMock(), 0, 1));
    {
        LOCK(cs_main);
        masternodeSignedTxs.Accepted(txInPool, CMasternodeTxSignature());
        masternodeSignedTxs.Accepted(txGone, CMasternodeTxSignature());
    }
    masternodeSignedTxs.Prune();
    EXPECT_TRUE(masternodeSignedTxs.IsMixingBroadcastTx(txInPool.GetHash()));
    EXPECT_FALSE(masternodeSignedTxs.IsMixingBroadcastTx(txGone.GetHash())) << "mined, or gone from the pool";

    // The limit is inclusive: a record aged exactly RECORD_SECONDS stays, and one second more
    // removes it.
    SetMockedTime(1700000000 + CMasternodeSignedTxs::RECORD_SECONDS);
    masternodeSignedTxs.Prune();
    EXPECT_TRUE(masternodeSignedTxs.IsMixingBroadcastTx(txInPool.GetHash())) << "an hour old";
    SetMockedTime(1700000000 + CMasternodeSignedTxs::RECORD_SECONDS + 1);
    masternodeSignedTxs.Prune();
    // This transaction is still in the pool, so its age alone removed the record.
    EXPECT_EQ(0u, masternodeSignedTxs.size());
}

TEST_F(MasternodeSignedTxTest, TheStoreIsCappedOldestOut)
{
    // Records of collaterals that are not listed spend no allowance and cost no signature check.
    for (size_t i = 0; i <= CMasternodeSignedTxs::MAX_RECORDS; i++) {
        // One second apart, so that the oldest is well defined. The loop stores MAX_RECORDS + 1
        // records and never prunes, which leaves the cap to Accepted: Tx(0) goes and Tx(1) becomes
        // the oldest.
        SetMockedTime(1700000000 + i);
        masternodeSignedTxs.Accepted(Tx(i), CMasternodeTxSignature());
    }
    EXPECT_EQ(CMasternodeSignedTxs::MAX_RECORDS, masternodeSignedTxs.size());
    EXPECT_FALSE(masternodeSignedTxs.IsMixingBroadcastTx(Tx(0).GetHash()));
    EXPECT_TRUE(masternodeSignedTxs.IsMixingBroadcastTx(Tx(1).GetHash()));
    EXPECT_TRUE(masternodeSignedTxs.IsMixingBroadcastTx(Tx(CMasternodeSignedTxs::MAX_RECORDS).GetHash()));
}

} // namespace
