// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "script/sign.h"

#include "key.h"
#include "keystore.h"
#include "logging.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/interpreter.h"
#include "script/script.h"
#include "script/standard.h"
#include "test/util/eccenvironment.h"
#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {


typedef std::vector<unsigned char> valtype;

const unsigned int STANDARD_FLAGS = SCRIPT_FLAG_P2SH | SCRIPT_FLAG_STRICT_ENCODING | SCRIPT_FLAG_STRICT_DER |
                                    SCRIPT_FLAG_NULL_DUMMY | SCRIPT_FLAG_MINIMAL_DATA |
                                    SCRIPT_FLAG_DISCOURAGE_UPGRADABLE_NOPS;

// Splits a script into its pushed items (the scripts here are push-only).
std::vector<valtype> Pushes(const CScript& script)
{
    std::vector<valtype> items;
    CScript::const_iterator pc = script.begin();
    opcodetype opcode;
    valtype vch;
    while (pc != script.end()) {
        if (!script.ReadOp(pc, opcode, vch))
            ADD_FAILURE() << "unreadable script";
        items.push_back(vch);
    }
    return items;
}

// Three keys (one uncompressed), a funding transaction with one output per shape, and a
// spending transaction with one input per output.
class SignTest : public ::testing::Test
{
protected:
    CKey keys[3];
    CPubKey pubkeys[3];
    CMutableTransaction txFrom;
    CMutableTransaction txTo;

    void SetUp() override
    {
        for (int i = 0; i < 3; i++) {
            keys[i].MakeNewKey(i != 1);
            pubkeys[i] = keys[i].GetPubKey();
        }
    }

    // The three keys and the given redeem scripts.
    void FillStore(CBasicKeyStore& store, const std::vector<CScript>& vRedeem) const
    {
        for (const CKey& key : keys)
            store.AddKey(key);
        for (const CScript& redeem : vRedeem)
            ASSERT_TRUE(store.AddCScript(redeem));
    }

    CScript Multisig2of3() const
    {
        return GetScriptForMultisig(2, {pubkeys[0], pubkeys[1], pubkeys[2]});
    }

    // Makes txTo spend output n of a funding transaction whose outputs are these scripts.
    void Fund(const std::vector<CScript>& scripts)
    {
        txFrom = CMutableTransaction();
        for (const CScript& script : scripts)
            txFrom.vout.emplace_back(1000, script);
        txTo = CMutableTransaction();
        const uint256 hashFrom = txFrom.GetHash();
        for (size_t i = 0; i < scripts.size(); i++)
            txTo.vin.emplace_back(hashFrom, static_cast<uint32_t>(i));
        txTo.vout.emplace_back(900, CScript() << OP_TRUE);
    }

    bool Verifies(unsigned int nIn, const CScript& scriptSig) const
    {
        ScriptError err;
        return VerifyScript(scriptSig, txFrom.vout[txTo.vin[nIn].prevout.n].scriptPubKey, STANDARD_FLAGS,
                            MutableTransactionSignatureChecker(&txTo, nIn), &err);
    }
};

TEST_F(SignTest, SignsEveryStandardSpendEndToEnd)
{
    CBasicKeyStore store;
    const CScript redeemMultisig = Multisig2of3();
    const CScript redeemP2PKH = GetScriptForDestination(pubkeys[1].GetID());
    ASSERT_NO_FATAL_FAILURE(FillStore(store, {redeemMultisig, redeemP2PKH}));

    Fund({
        CScript() << valtype(pubkeys[0].begin(), pubkeys[0].end()) << OP_CHECKSIG,
        CScript() << valtype(pubkeys[1].begin(), pubkeys[1].end()) << OP_CHECKSIG,
        GetScriptForDestination(pubkeys[0].GetID()),
        GetScriptForDestination(pubkeys[1].GetID()),
        redeemMultisig,
        GetScriptForDestination(CScriptID(redeemMultisig)),
        GetScriptForDestination(CScriptID(redeemP2PKH)),
    });
    const CTransaction txFromFinal(txFrom);
    for (unsigned int i = 0; i < txTo.vin.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SignSignature(store, txFromFinal, txTo, i));
    }
    // Every signature is checked against the finished transaction, not only at signing.
    for (unsigned int i = 0; i < txTo.vin.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Verifies(i, txTo.vin[i].scriptSig));
    }

    // Shapes of the results: P2PKH pushes signature and key; bare multisig a dummy and
    // two signatures; P2SH ends with the redeem script.
    const std::vector<valtype> p2pkh = Pushes(txTo.vin[3].scriptSig);
    ASSERT_EQ(p2pkh.size(), 2u);
    EXPECT_EQ(p2pkh[0].back(), SIGHASH_ALL);
    EXPECT_EQ(p2pkh[1], valtype(pubkeys[1].begin(), pubkeys[1].end()));
    const std::vector<valtype> multisig = Pushes(txTo.vin[4].scriptSig);
    ASSERT_EQ(multisig.size(), 3u);
    EXPECT_TRUE(multisig[0].empty());
    const std::vector<valtype> p2sh = Pushes(txTo.vin[5].scriptSig);
    ASSERT_EQ(p2sh.size(), 4u);
    EXPECT_EQ(p2sh.back(), valtype(redeemMultisig.begin(), redeemMultisig.end()));

    // The signatures commit to the outputs.
    txTo.vout[0].nValue = 901;
    for (unsigned int i = 0; i < txTo.vin.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Verifies(i, txTo.vin[i].scriptSig));
    }
}

// A transaction sized with placeholders has the size it gets signed with fixed-size
// signatures, for every shape; 32 key-hash inputs make some deterministic signatures
// come out longer or shorter, which the fixed size must not.
TEST_F(SignTest, FixedSizeSignaturesHaveThePlaceholdersSize)
{
    CBasicKeyStore store;
    const CScript redeemMultisig = Multisig2of3();
    const CScript redeemP2PKH = GetScriptForDestination(pubkeys[1].GetID());
    ASSERT_NO_FATAL_FAILURE(FillStore(store, {redeemMultisig, redeemP2PKH}));
    std::vector<CScript> scripts{
        CScript() << valtype(pubkeys[1].begin(), pubkeys[1].end()) << OP_CHECKSIG,
        redeemMultisig,
        GetScriptForDestination(CScriptID(redeemMultisig)),
        GetScriptForDestination(CScriptID(redeemP2PKH)),
    };
    for (int i = 0; i < 32; i++)
        scripts.push_back(GetScriptForDestination(pubkeys[i % 3].GetID()));
    Fund(scripts);

    CMutableTransaction txSized = txTo;
    CMutableTransaction txNatural = txTo;
    std::set<size_t> setNaturalSizes;
    for (unsigned int i = 0; i < txTo.vin.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(SignSignature(store, scripts[i], txSized, i, SIGHASH_ALL, SignatureForm::SizingPlaceholder));
        ASSERT_TRUE(SignSignature(store, scripts[i], txNatural, i));
    }
    for (unsigned int i = 0; i < txTo.vin.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(SignSignature(store, scripts[i], txTo, i, SIGHASH_ALL, SignatureForm::FixedSize));
        EXPECT_EQ(txTo.vin[i].scriptSig.size(), txSized.vin[i].scriptSig.size());
        for (const valtype& item : Pushes(txTo.vin[i].scriptSig)) {
            // Signatures open with DER's sequence tag; keys and redeem scripts do not.
            if (!item.empty() && item[0] == 0x30) {
                EXPECT_EQ(item.size(), FIXED_SIGNATURE_SIZE);
            }
        }
        if (i >= 4)
            setNaturalSizes.insert(Pushes(txNatural.vin[i].scriptSig)[0].size());
    }
    for (unsigned int i = 0; i < txTo.vin.size(); i++)
        EXPECT_TRUE(Verifies(i, txTo.vin[i].scriptSig)) << i;
    // The deterministic signatures did vary (one size for all 32 has odds of 2^-31).
    EXPECT_GT(setNaturalSizes.size(), 1u);

    // Placeholders need the keys that signing needs.
    CBasicKeyStore empty;
    for (const CScript& script : {scripts[0], scripts[1], scripts[4]}) {
        Fund({script});
        EXPECT_FALSE(SignSignature(empty, script, txTo, 0, SIGHASH_ALL, SignatureForm::SizingPlaceholder));
    }
}

TEST_F(SignTest, FailurePathsAndTheirLogLines)
{
    CBasicKeyStore empty;
    struct {
        const char* name;
        CScript scriptPubKey;
        const char* log;
    } cases[] = {
        {"pubkey without its key", CScript() << valtype(pubkeys[0].begin(), pubkeys[0].end()) << OP_CHECKSIG,
         "*** Sign1 failed \n"},
        {"pubkeyhash without its key", GetScriptForDestination(pubkeys[0].GetID()), "*** solver failed to sign \n"},
        {"nonstandard", CScript() << OP_NOP, "*** solver solver failed \n"},
        {"null data", CScript() << OP_RETURN, "*** null data \n"},
        {"zerocoin mint", CScript() << OP_ZEROCOINMINT << OP_1, ""},
        {"scripthash without its script", GetScriptForDestination(CScriptID(Multisig2of3())), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fund({c.scriptPubKey});
        txTo.vin[0].scriptSig = CScript() << OP_1; // must be cleared
        bool fSigned = true;
        const std::string strLog = CaptureLog([&] { fSigned = SignSignature(empty, c.scriptPubKey, txTo, 0); });
        EXPECT_FALSE(fSigned);
        EXPECT_EQ(strLog, c.log);
        EXPECT_TRUE(txTo.vin[0].scriptSig.empty());
    }
}

// A store that holds private keys but cannot name their public keys, as a derived store
// may: the key-hash spend then carries an empty push where the public key belongs.
class CNoPubKeyStore : public CBasicKeyStore
{
public:
    bool GetPubKey(const CKeyID&, CPubKey&) const override { return false; }
};

TEST_F(SignTest, KeyHashWithoutPublicKeyPushesEmptyData)
{
    CNoPubKeyStore store;
    store.AddKey(keys[0]);
    const CScript p2pkh = GetScriptForDestination(pubkeys[0].GetID());
    Fund({p2pkh});

    CScript scriptSig;
    TxnOutType type = TX_NONSTANDARD;
    ASSERT_TRUE(SolveAndSign(store, p2pkh, uint256(1), SIGHASH_ALL, scriptSig, type));
    EXPECT_EQ(type, TX_PUBKEYHASH);
    const std::vector<valtype> items = Pushes(scriptSig);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].back(), SIGHASH_ALL);
    EXPECT_TRUE(items[1].empty());
    EXPECT_EQ(scriptSig.back(), 0x00);

    // Signed, but it cannot verify without the key.
    EXPECT_FALSE(SignSignature(store, p2pkh, txTo, 0));
    EXPECT_EQ(Pushes(txTo.vin[0].scriptSig).size(), 2u);
}

TEST_F(SignTest, ScriptHashWithoutKeysOrNested)
{
    // The redeem script is known but none of its keys: it ends the signature script.
    CBasicKeyStore store;
    const CScript redeem = Multisig2of3();
    store.AddCScript(redeem);
    const CScript p2sh = GetScriptForDestination(CScriptID(redeem));
    Fund({p2sh});
    EXPECT_FALSE(SignSignature(store, p2sh, txTo, 0));
    std::vector<valtype> items = Pushes(txTo.vin[0].scriptSig);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].empty()); // the multisig dummy
    EXPECT_EQ(items[1], valtype(redeem.begin(), redeem.end()));

    // A redeem script that is itself pay-to-script-hash never counts as solved.
    CBasicKeyStore nested;
    nested.AddKey(keys[0]);
    const CScript inner = GetScriptForDestination(pubkeys[0].GetID());
    const CScript outer = GetScriptForDestination(CScriptID(inner));
    nested.AddCScript(inner);
    nested.AddCScript(outer);
    const CScript p2shOfP2sh = GetScriptForDestination(CScriptID(outer));
    Fund({p2shOfP2sh});
    EXPECT_FALSE(SignSignature(nested, p2shOfP2sh, txTo, 0));
    // The second round only put the inner redeem script in place; the outer one follows.
    EXPECT_EQ(txTo.vin[0].scriptSig, inner + (CScript() << valtype(outer.begin(), outer.end())));
}

TEST_F(SignTest, CombinesPartialMultisigInEitherOrder)
{
    const CScript bare = Multisig2of3();
    const CScript p2sh = GetScriptForDestination(CScriptID(bare));
    for (const CScript& scriptPubKey : {bare, p2sh}) {
        SCOPED_TRACE(scriptPubKey == bare ? "bare" : "p2sh");
        Fund({scriptPubKey});

        // Each store knows one key: each partial script holds one signature and fails.
        CBasicKeyStore store0, store2;
        store0.AddKey(keys[0]);
        store2.AddKey(keys[2]);
        store0.AddCScript(bare);
        store2.AddCScript(bare);
        EXPECT_FALSE(SignSignature(store2, scriptPubKey, txTo, 0));
        const CScript sig2 = txTo.vin[0].scriptSig;
        EXPECT_FALSE(SignSignature(store0, scriptPubKey, txTo, 0));
        const CScript sig0 = txTo.vin[0].scriptSig;
        EXPECT_EQ(Pushes(sig0)[0], valtype()); // OP_0, then one signature
        EXPECT_EQ(Pushes(sig0).size(), scriptPubKey == bare ? 2u : 3u);

        const CTransaction tx(txTo);
        const CScript merged = CombineSignatures(scriptPubKey, tx, 0, sig2, sig0);
        EXPECT_EQ(merged, CombineSignatures(scriptPubKey, tx, 0, sig0, sig2));
        EXPECT_TRUE(Verifies(0, merged));

        // Key order: the signature of key 0 before that of key 2.
        const std::vector<valtype> items = Pushes(merged);
        ASSERT_GE(items.size(), 3u);
        EXPECT_TRUE(items[0].empty());
        EXPECT_EQ(items[1], Pushes(sig0)[1]);
        EXPECT_EQ(items[2], Pushes(sig2)[1]);

        // The same signature twice is kept once; the missing slot becomes OP_0.
        const std::vector<valtype> same = Pushes(CombineSignatures(scriptPubKey, tx, 0, sig0, sig0));
        ASSERT_GE(same.size(), 3u);
        EXPECT_TRUE(same[0].empty());
        EXPECT_EQ(same[1], Pushes(sig0)[1]);
        EXPECT_TRUE(same[2].empty());
        EXPECT_FALSE(Verifies(0, CombineSignatures(scriptPubKey, tx, 0, sig0, sig0)));

        // An empty side: bare multisig still rebuilds the slots, P2SH passes the other
        // script through.
        const CScript withEmpty = CombineSignatures(scriptPubKey, tx, 0, CScript(), sig0);
        if (scriptPubKey == bare)
            EXPECT_EQ(withEmpty, CombineSignatures(scriptPubKey, tx, 0, sig0, sig0));
        else
            EXPECT_EQ(withEmpty, sig0);
        EXPECT_EQ(CombineSignatures(scriptPubKey, tx, 0, merged, CScript()), merged);
    }
}

TEST_F(SignTest, CombineForSingleKeyAndUnknownShapes)
{
    CBasicKeyStore store;
    store.AddKey(keys[0]);
    const CScript p2pkh = GetScriptForDestination(pubkeys[0].GetID());
    Fund({p2pkh});
    ASSERT_TRUE(SignSignature(store, p2pkh, txTo, 0));
    const CScript signedSig = txTo.vin[0].scriptSig;
    const CTransaction tx(txTo);

    // The first script empty: the second one's elements, re-encoded as data pushes.
    const CScript nonMinimal = CScript() << OP_1;
    EXPECT_EQ(CombineSignatures(p2pkh, tx, 0, CScript(), signedSig), signedSig);
    EXPECT_EQ(CombineSignatures(p2pkh, tx, 0, signedSig, nonMinimal), signedSig);
    EXPECT_EQ(CombineSignatures(p2pkh, tx, 0, CScript(), nonMinimal), CScript() << valtype{1});

    // No template: the longer stack wins, the first on a tie.
    const CScript one = CScript() << valtype{7};
    const CScript two = CScript() << valtype{8} << valtype{9};
    const CScript other = CScript() << valtype{6};
    for (const CScript& scriptPubKey : {CScript() << OP_RETURN, CScript() << OP_NOP}) {
        EXPECT_EQ(CombineSignatures(scriptPubKey, tx, 0, one, two), two);
        EXPECT_EQ(CombineSignatures(scriptPubKey, tx, 0, two, one), two);
        EXPECT_EQ(CombineSignatures(scriptPubKey, tx, 0, one, other), one);
    }
}

} // namespace
