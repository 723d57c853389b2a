/*
 * Runs tables of cases through IsStandardTx and AreInputsStandard. In the first test a row edits a
 * fresh copy of the transaction from Standard(), and both the verdict and the reason text are
 * compared. In the second a row's output script is funded first and then spent, because the input
 * check looks up what is spent in the coins view. The rows of the first table share the global
 * fIsBareMultisigStd, so the loop sets it again before each one.
 */
#include "relaypolicy.h"

#include "coins.h"
#include "chainstate.h"
#include "script/standard.h"
#include "test/txsize.h"
#include "test/util/validationsetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> valtype;

class RelayPolicyTest : public ValidationFixture
{
protected:
    // Has to pass unchanged, so that a refusal can only come from the row's own edit. The 72 and
    // 33 byte pushes are filler: IsStandardTx is given no coins to verify them against.
    CMutableTransaction Standard() const
    {
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(ArithHash(9), 0), CScript() << valtype(72, 1) << valtype(33, 2));
        mtx.vout.emplace_back(COIN, scriptKey);
        return mtx;
    }
};

struct StandardRow {
    const char* name;
    // Gets a transaction of its own, but may also write globals, as the row refusing bare multisig
    // does.
    std::function<void(CMutableTransaction&)> change;
    std::string reason; // empty: standard
};

TEST_F(RelayPolicyTest, IsStandardTxTable)
{
    CPubKey pubkeys[3];
    for (CPubKey& pk : pubkeys) {
        CKey k;
        k.MakeNewKey(true);
        pk = k.GetPubKey();
    }
    const CScript bareMultisig = GetScriptForMultisig(1, {pubkeys[0], pubkeys[1]});
    const CScript nullData = CScript() << OP_RETURN << valtype(40, 7);
    // The smallest non-dust value of a key-hash output: 3 x the fee for 34 + 148 bytes.
    const CAmount nDust = 3 * minRelayTxFee.GetFee(34 + DUST_SPEND_INPUT_SIZE);
    // Finality is judged for the block after the tip, and a lock height must be below that block's
    // height. With the tip at 100, a lock of 101 is non-final (101 < 101 fails) and a lock of 100
    // is final.
    const int nNextHeight = TipHeight() + 1;

    const std::vector<StandardRow> rows = {
        {"standard", [](CMutableTransaction&) {}, ""},
        {"version 2", [](CMutableTransaction& mtx) { mtx.nVersion = 2; }, "version"},
        {"version 0", [](CMutableTransaction& mtx) { mtx.nVersion = 0; }, "version"},
        {"locked to the next block",
         [nNextHeight](CMutableTransaction& mtx) {
             mtx.nLockTime = static_cast<uint32_t>(nNextHeight);
             // With the highest sequence number on every input the lock time would be ignored and
             // the row would pass.
             mtx.vin[0].nSequence = 0;
         },
         "non-final"},
        {"locked to this block",
         [nNextHeight](CMutableTransaction& mtx) {
             mtx.nLockTime = static_cast<uint32_t>(nNextHeight - 1);
             mtx.vin[0].nSequence = 0;
         },
         ""},
        {"99,999 bytes",
         [this](CMutableTransaction& mtx) { EXPECT_TRUE(GrowStandard(mtx, 99999, scriptKey)); }, ""},
        {"100,000 bytes",
         [this](CMutableTransaction& mtx) { EXPECT_TRUE(GrowStandard(mtx, 100000, scriptKey)); }, "tx-size"},
        {"149,999 bytes with a zerocoin mint output",
         [this](CMutableTransaction& mtx) {
             // Added before the growing so that the 149,999 bytes include it. This one output
             // raises the bound from 100,000 to 150,000.
             mtx.vout.emplace_back(COIN, CScript() << OP_ZEROCOINMINT << valtype(8, 1));
             EXPECT_TRUE(GrowStandard(mtx, 149999, scriptKey));
         },
         ""},
        {"150,000 bytes with a zerocoin mint output",
         [this](CMutableTransaction& mtx) {
             mtx.vout.emplace_back(COIN, CScript() << OP_ZEROCOINMINT << valtype(8, 1));
             EXPECT_TRUE(GrowStandard(mtx, 150000, scriptKey));
         },
         "tx-size"},
        {"signature script of 1,650 bytes",
         [](CMutableTransaction& mtx) {
             // A push of 520 bytes costs 3 bytes of opcode and length, one of 79 costs 2: 3 x 523
             // + 81 = 1650, the largest size accepted.
             mtx.vin[0].scriptSig = CScript() << valtype(520, 0) << valtype(520, 0) << valtype(520, 0) << valtype(79, 0);
             EXPECT_EQ(mtx.vin[0].scriptSig.size(), 1650u);
         },
         ""},
        {"signature script of 1,651 bytes",
         [](CMutableTransaction& mtx) {
             mtx.vin[0].scriptSig = CScript() << valtype(520, 0) << valtype(520, 0) << valtype(520, 0) << valtype(80, 0);
             EXPECT_EQ(mtx.vin[0].scriptSig.size(), 1651u);
         },
         "scriptsig-size"},
        {"signature script with an operation",
         [](CMutableTransaction& mtx) { mtx.vin[0].scriptSig << OP_DUP; }, "scriptsig-not-pushonly"},
        {"zerocoin spend signature scripts are not judged",
         [](CMutableTransaction& mtx) {
             // A null outpoint with OP_ZEROCOINSPEND in front makes this a zerocoin spend. The
             // OP_DUP after it is what gets the ordinary input of the row above refused.
             mtx.vin[0].prevout = COutPoint(uint256(), 0xFFFFFFFF);
             mtx.vin[0].scriptSig = CScript() << OP_ZEROCOINSPEND << OP_DUP;
         },
         ""},
        {"non-standard output script", [](CMutableTransaction& mtx) { mtx.vout[0].scriptPubKey = CScript() << OP_DUP; },
         "scriptpubkey"},
        {"bare multisig allowed", [bareMultisig](CMutableTransaction& mtx) { mtx.vout[0].scriptPubKey = bareMultisig; },
         ""},
        {"bare multisig refused",
         [bareMultisig](CMutableTransaction& mtx) {
             fIsBareMultisigStd = false;
             mtx.vout[0].scriptPubKey = bareMultisig;
         },
         "bare-multisig"},
        {"smallest non-dust output", [nDust](CMutableTransaction& mtx) { mtx.vout[0].nValue = nDust; }, ""},
        {"dust output", [nDust](CMutableTransaction& mtx) { mtx.vout[0].nValue = nDust - 1; }, "dust"},
        {"one null-data output of no value",
         [nullData](CMutableTransaction& mtx) { mtx.vout.emplace_back(0, nullData); }, ""},
        {"two null-data outputs",
         [nullData](CMutableTransaction& mtx) {
             mtx.vout.emplace_back(0, nullData);
             mtx.vout.emplace_back(0, nullData);
         },
         "multi-op-return"},
    };

    LOCK(cs_main);
    for (const StandardRow& row : rows) {
        SCOPED_TRACE(row.name);
        fIsBareMultisigStd = true;
        CMutableTransaction mtx = Standard();
        row.change(mtx);
        // Starts empty for each row, so the comparison below also shows that an accepted
        // transaction leaves no reason behind.
        std::string reason;
        EXPECT_EQ(IsStandardTx(CTransaction(mtx), reason), row.reason.empty());
        EXPECT_EQ(reason, row.reason);
    }
    fIsBareMultisigStd = true;
}

struct InputsRow {
    const char* name;
    CScript scriptPubKey;
    CScript scriptSig;
    bool fStandard;
};

TEST_F(RelayPolicyTest, AreInputsStandardTable)
{
    // Filler of a signature's length. Rows using it are accepted, since the check compares the
    // number of stack items with the template's and verifies no signature.
    const valtype sig(71, 0x30);
    const valtype pubkey(33, 0x02);
    CPubKey pubkeys[2];
    for (CPubKey& pk : pubkeys) {
        CKey k;
        k.MakeNewKey(true);
        pk = k.GetPubKey();
    }
    const CScript multisig = GetScriptForMultisig(1, {pubkeys[0], pubkeys[1]});
    auto p2sh = [](const CScript& redeem) { return GetScriptForDestination(CScriptID(redeem)); };
    // Turns a redeem script into one data element, the form pay-to-script-hash wants as the last
    // stack item.
    auto push = [](const CScript& s) { return valtype(s.begin(), s.end()); };
    // A redeem script matching no template, with n accurately counted signature operations.
    auto checksigs = [](int n) {
        CScript s;
        for (int i = 0; i < n; i++)
            s << OP_CHECKSIG;
        return s << OP_TRUE;
    };

    // A 1-of-2 multisig takes two items, the dummy and one signature; under pay-to-script-hash the
    // redeem script is a third, taken off before the rest is counted. A redeem script of no known
    // template has no item count to meet, only the bound of 15 signature operations.
    const std::vector<InputsRow> rows = {
        {"key hash, signature and key", scriptKey, CScript() << sig << pubkey, true},
        {"key hash, one item too many", scriptKey, CScript() << sig << sig << pubkey, false},
        {"key hash, one item short", scriptKey, CScript() << pubkey, false},
        {"spent script matches no template", CScript() << OP_TRUE, CScript(), false},
        {"bare multisig with its dummy and a signature", multisig, CScript() << OP_0 << sig, true},
        {"pay-to-script-hash of a multisig", p2sh(multisig), CScript() << OP_0 << sig << push(multisig), true},
        {"pay-to-script-hash of a multisig missing its dummy", p2sh(multisig), CScript() << sig << push(multisig),
         false},
        {"pay-to-script-hash with an empty stack", p2sh(multisig), CScript(), false},
        {"non-template redeem script with 15 signature operations", p2sh(checksigs(15)),
         CScript() << sig << push(checksigs(15)), true},
        {"non-template redeem script with 16 signature operations", p2sh(checksigs(16)),
         CScript() << push(checksigs(16)), false},
        {"signature script that fails to evaluate", scriptKey, CScript() << OP_RETURN, false},
    };

    for (const InputsRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Must come before the check, which finds the script being spent through pcoinsTip.
        const CTransaction funding = Fund({CTxOut(COIN, row.scriptPubKey)}, 1);
        CMutableTransaction spend;
        spend.vin.emplace_back(funding.GetHash(), 0, row.scriptSig);
        spend.vout.emplace_back(COIN, scriptKey);
        LOCK(cs_main);
        EXPECT_EQ(AreInputsStandard(CTransaction(spend), *pcoinsTip), row.fStandard);
    }

    // A coinbase and a zerocoin spend spend no plain coins.
    CMutableTransaction zerocoin;
    zerocoin.vin.emplace_back(COutPoint(uint256(), 0xFFFFFFFF), CScript() << OP_ZEROCOINSPEND);
    zerocoin.vout.emplace_back(COIN, scriptKey);
    LOCK(cs_main);
    EXPECT_TRUE(AreInputsStandard(CTransaction(zerocoin), *pcoinsTip));
}

} // namespace
