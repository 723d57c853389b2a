/*
 * Drives the raw transaction commands through the RPC command table and checks their replies,
 * error codes and side effects. Parameters are written as JSON text, so type and range checks work
 * on parsed values just as for a real request. A typical test funds an output, builds an unsigned
 * spend, signs it with keys given in the call and submits it. Signed results are also run through
 * the script interpreter, independently of the reply's own complete flag. The memory pool, the
 * coins view, the block tree and fTxIndex are globals, so SetUp has to prepare them before a
 * command runs and tests that change them must mind what follows.
 */
#include "rpc/rawtransaction.h"

#include "base58.h"
#include "blockrecords.h"
#include "blocktreedb.h"
#include "chainstate.h"
#include "core_io.h"
#include "inputchecks.h"
#include "masternode/lockrequests.h"
#include "mempoolaccept.h"
#include "peernetwork.h"
#include "rpc/server.h"
#include "rpc/valuehelpers.h"
#include "script/interpreter.h"
#include "script/standard.h"
#include "streams.h"
#include "txmempool.h"
#include "txchecks.h"
#include "utilmoneystr.h"
#include "utilstrencodings.h"
#include "version.h"

#include "test/rpccalls.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/validationsetup.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Expected member names of a reply. Comparing them with getKeys() as vectors checks the order as
// well as the set of names.
typedef std::vector<std::string> Keys;

class RawTransactionTest : public ValidationFixture
{
protected:
    // What reaches the P2P seam and the instant-lock seam, in order, with whether the
    // transaction was in the memory pool at that moment.
    std::vector<std::string> vCalls;
    FakePeerNetwork network;
    FakeLockRequests lockRequests;
    // Declared after the fakes on purpose: members are destroyed in reverse order, so the seam
    // objects go first, while the fakes they were given still exist.
    ScopedSeam<CPeerNetwork> installNetwork{SetPeerNetwork, network};
    ScopedSeam<CLockRequestService> installLockRequests{SetLockRequestService, lockRequests};

    void SetUp() override
    {
        ValidationFixture::SetUp();
        // One test below turns this global on; resetting it here keeps that from leaking into the
        // next test.
        fTxIndex = false;
        {
            // The fixture owns this block tree. It is created after the base SetUp and deleted
            // before the base TearDown, with the global pointer changed under cs_main both times.
            LOCK(cs_main);
            pblocktree = new CBlockTreeDB(1 << 20, true);
        }
        SetMempoolTxSource(&ProcessMemPoolTxSource());
        // Both fakes get the same observer, so relay and lock calls land in one list in the order
        // they happen. The pool is asked at the moment of the call: a relay sent before acceptance
        // would show up as "relay (not pooled)", which a check made after the command returned
        // could not reveal. The lambda captures this, so it must not be called once the fixture is
        // gone.
        network.fnObserve = lockRequests.fnObserve = [this](const std::string& strCall, const CTransaction& tx) {
            vCalls.push_back(strCall + (mempool.Exists(tx.GetHash()) ? " (pooled)" : " (not pooled)"));
        };
    }

    void TearDown() override
    {
        {
            LOCK(cs_main);
            delete pblocktree;
            // Cleared so that code running after this test finds a null pointer and not a deleted
            // object.
            pblocktree = nullptr;
        }
        ValidationFixture::TearDown();
    }

    // For requests that should succeed. strParams is the whole JSON parameter array as text,
    // brackets included.
    static UniValue Call(const std::string& strMethod, const std::string& strParams)
    {
        return RPCLayerTable().RunCommand(strMethod, Params(strParams));
    }
    // For requests that should be refused: hands back the error object, from which tests read
    // "code" and "message".
    static UniValue Error(const std::string& strMethod, const std::string& strParams)
    {
        return CallError(RPCLayerTable(), strMethod, Params(strParams));
    }

    // Adds the quotes but escapes nothing, so it suits hex, addresses and key texts, not strings
    // with quotes or backslashes in them.
    static std::string Quoted(const std::string& str) { return "\"" + str + "\""; }
    static std::string AddressOf(const CDestination& dest) { return CBase58Address(dest).ToString(); }
    // Gives the base58 text of a private key, the form in which signrawtransaction takes its key
    // list.
    static std::string SecretOf(const CKey& k)
    {
        CBase58Secret secret;
        secret.SetKey(k);
        return secret.ToString();
    }
    // The bare script bytes, without the length prefix they carry inside a serialized transaction.
    static std::string HexOf(const CScript& script) { return BytesToHex(script.begin(), script.end()); }

    static CTransaction Decode(const std::string& strHex)
    {
        // When the text does not decode, the test is marked as failed but goes on with the
        // transaction as it stands, so later checks may fail too.
        CTransaction tx;
        EXPECT_TRUE(DecodeHexTx(tx, strHex)) << strHex;
        return tx;
    }

    // An unsigned spend of output 0 of prev to a new key address, made by the command.
    std::string CreateSpend(const CTransaction& prev, CAmount nValueOut = 99000000) const
    {
        // A fresh key is made per call, so two calls for the same prev give different
        // transactions. Tests that need the same spend twice keep the returned hex and reuse it.
        CKey keyTo;
        keyTo.MakeNewKey(true);
        // The command takes decimal coins, so 99000000 units are written as 0.99. Spending an
        // output of one COIN this way leaves 0.01 as the fee.
        const UniValue amount = ValueFromAmount(nValueOut);
        return Call("createrawtransaction",
                    "[[{\"txid\":\"" + prev.GetHash().GetHex() + "\",\"vout\":0}],{\"" +
                        AddressOf(keyTo.GetPubKey().GetID()) + "\":" + amount.write() + "}]")
            .get_str();
    }

    // The input scripts of a signed transaction pass the standard checks against prevout.
    static bool InputVerifies(const std::string& strHex, unsigned int nIn, const CScript& scriptPrev)
    {
        // nIn indexes vin without a range check, so callers pass an input they know to exist. mtx
        // must outlive the checker, which holds a pointer to it.
        const CTransaction tx = Decode(strHex);
        CMutableTransaction mtx(tx);
        return VerifyScript(tx.vin[nIn].scriptSig, scriptPrev, STANDARD_SCRIPT_VERIFY_FLAGS,
                            MutableTransactionSignatureChecker(&mtx, nIn), nullptr);
    }
};

// --- createrawtransaction, decoderawtransaction, decodescript ------------------------------

TEST_F(RawTransactionTest, CreateBuildsInputsAndOutputsInOrder)
{
    // Nothing in, nothing out: version 1, two empty counts, lock time 0.
    EXPECT_EQ(Call("createrawtransaction", "[[],{}]").get_str(), "01000000000000000000");

    CKey key2;
    key2.MakeNewKey(false);
    const std::string strKeyAddr = AddressOf(key.GetPubKey().GetID());
    const std::string strScriptAddr = AddressOf(CScriptID(redeemTrue));
    const std::string strTxid = uint256(42).GetHex();
    // The inputs share a txid and differ in vout and sequence: no sequence, an explicit 0 that
    // must not be mistaken for an absent one, and a string, which counts as not given.
    const std::string strInputs = "[{\"txid\":\"" + strTxid + "\",\"vout\":3},{\"txid\":\"" + strTxid +
                                  "\",\"vout\":0,\"sequence\":0},{\"txid\":\"" + strTxid +
                                  "\",\"vout\":1,\"sequence\":\"ignored\"}]";
    const std::string strOutputs = "{\"" + strScriptAddr + "\":0.5,\"" + strKeyAddr + "\":12.5}";

    // No lock time, the smallest real one and the largest that fits 32 unsigned bits. The next
    // value up, 4294967296, is refused in the following test.
    for (const uint32_t nLockTime : {0u, 1u, 4294967295u}) {
        SCOPED_TRACE(nLockTime);
        const CTransaction tx = Decode(
            Call("createrawtransaction", "[" + strInputs + "," + strOutputs + "," + std::to_string(nLockTime) + "]")
                .get_str());
        EXPECT_EQ(tx.nVersion, 1);
        EXPECT_EQ(tx.nLockTime, nLockTime);
        ASSERT_EQ(tx.vin.size(), 3u);
        // Consensus ignores the lock time of a transaction whose inputs all have sequence
        // 0xffffffff, so a nonzero lock time must lower the default by one. With lock time 1,
        // inputs 0 and 2 get 0xfffffffe while input 1 keeps its explicit 0.
        const uint32_t nDefault = nLockTime == 0 ? 0xffffffff : 0xfffffffe;
        EXPECT_EQ(tx.vin[0].prevout, COutPoint(uint256(42), 3));
        EXPECT_EQ(tx.vin[0].nSequence, nDefault);
        EXPECT_TRUE(tx.vin[0].scriptSig.empty());
        EXPECT_EQ(tx.vin[1].nSequence, 0u);
        EXPECT_EQ(tx.vin[2].nSequence, nDefault);
        // Outputs follow the order of the JSON members: the script address comes first, so 0.5
        // lands in vout[0] and 12.5 in vout[1]. The amounts are compared as integers, which would
        // show a rounding error of a single unit.
        ASSERT_EQ(tx.vout.size(), 2u);
        EXPECT_EQ(tx.vout[0].scriptPubKey, scriptP2SHTrue);
        EXPECT_EQ(tx.vout[0].nValue, COIN / 2);
        EXPECT_EQ(tx.vout[1].scriptPubKey, scriptKey);
        EXPECT_EQ(tx.vout[1].nValue, 12 * COIN + COIN / 2);
    }
}

TEST_F(RawTransactionTest, CreateRefusesBadParameters)
{
    const std::string strAddr = AddressOf(key.GetPubKey().GetID());
    const std::string strIn = "{\"txid\":\"" + uint256(1).GetHex() + "\",\"vout\":0}";
    // Limits are tried just past their edges: lock time and sequence at -1 and at 4294967296, one
    // beyond either end of 32 unsigned bits, and the amount at 21000000.00000001, one smallest
    // unit above 21 million coins. A vout of the wrong type is reported as missing, as an absent
    // one would be, while a txid that is absent is reported as an empty string.
    const struct {
        std::string strParams;
        int nCode;
        std::string strMessage;
    } cases[] = {
        {"[null,{}]", -3, "Expected type array, got null"},
        {"[[],null]", -3, "Expected type object, got null"},
        {"[[],{},null]", -3, "Expected type number, got null"},
        {"[[],{},-1]", -8, "Invalid parameter, locktime out of range"},
        {"[[],{},4294967296]", -8, "Invalid parameter, locktime out of range"},
        {"[[5],{}]", -1, "JSON value is not an object as expected"},
        {"[[{\"vout\":0}],{}]", -8, "txid must be hexadecimal string (not '')"},
        {"[[{\"txid\":\"" + uint256(1).GetHex() + "\",\"vout\":\"0\"}],{}]", -8,
         "Invalid parameter, missing vout key"},
        {"[[{\"txid\":\"" + uint256(1).GetHex() + "\",\"vout\":-1}],{}]", -8,
         "Invalid parameter, vout must be positive"},
        {"[[{\"txid\":\"" + uint256(1).GetHex() + "\",\"vout\":0,\"sequence\":4294967296}],{}]", -8,
         "Invalid parameter, sequence number is out of range"},
        {"[[{\"txid\":\"" + uint256(1).GetHex() + "\",\"vout\":0,\"sequence\":-1}],{}]", -8,
         "Invalid parameter, sequence number is out of range"},
        {"[[" + strIn + "],{\"notanaddress\":1}]", -5, "Invalid ZELQuent address: notanaddress"},
        {"[[" + strIn + "],{\"" + strAddr + "\":1,\"" + strAddr + "\":2}]", -8,
         "Invalid parameter, duplicated address: " + strAddr},
        {"[[" + strIn + "],{\"" + strAddr + "\":0}]", -3, "Invalid amount"},
        {"[[" + strIn + "],{\"" + strAddr + "\":21000000.00000001}]", -3, "Invalid amount"},
        {"[[" + strIn + "],{\"" + strAddr + "\":\"1\"}]", -3, "Amount is not a number"},
        // A megabyte of base58 digits is refused as any bad address, without being decoded.
        {"[[],{\"" + std::string(1 << 20, '2') + "\":1}]", -5, "Invalid ZELQuent address: " + std::string(1 << 20, '2')},
    };
    for (const auto& c : cases) {
        // Cut to 200 characters because the last case is over a megabyte long and would flood the
        // output of a failure.
        SCOPED_TRACE(c.strParams.substr(0, 200));
        ExpectError(Error("createrawtransaction", c.strParams), c.nCode, c.strMessage);
    }
    EXPECT_EQ(Error("createrawtransaction", "[[]]")["code"].get_int(), -1); // the help text
}

TEST_F(RawTransactionTest, DecodeTransactionAndScript)
{
    const CTransaction tx = FundKey(5 * COIN);
    const UniValue decoded = Call("decoderawtransaction", "[" + Quoted(EncodeHexTx(tx)) + "]");
    UniValue expected(UniValue::VOBJ);
    // The expected object comes from the shared JSON writer with a zero block hash, so the
    // comparison shows that the command adds and drops nothing for a transaction outside a block.
    TxFieldsToJSON(tx, uint256(), expected);
    EXPECT_EQ(decoded.write(), expected.write());
    EXPECT_EQ(decoded.getKeys(), (Keys{"txid", "version", "size", "locktime", "vin", "vout", "hex"}));
    const std::string strHex = EncodeHexTx(tx);
    // Two hex digits are one byte, so the shortened text is still valid hex and the refusal has to
    // come from the transaction decoder.
    ExpectError(Error("decoderawtransaction", "[" + Quoted(strHex.substr(0, strHex.size() - 2)) + "]"), -22,
                "TX decode failed");
    ExpectError(Error("decoderawtransaction", "[5]"), -3, "Expected type string, got number");

    // The empty script and a bare 2-of-3 multisig script, each with its script address.
    const UniValue empty = Call("decodescript", "[\"\"]");
    // A nonstandard script has neither "reqSigs" nor "addresses" in its reply, unlike the multisig
    // script below.
    EXPECT_EQ(empty.write(), "{\"asm\":\"\",\"type\":\"nonstandard\",\"p2sh\":\"" + AddressOf(CScriptID(CScript())) + "\"}");

    std::vector<CPubKey> vKeys;
    for (int i = 0; i < 3; i++) {
        CKey k;
        // The middle key is uncompressed. Its address is a hash of the longer public key, so the
        // addresses below match only if the key's own form in the script is kept.
        k.MakeNewKey(i != 1);
        vKeys.push_back(k.GetPubKey());
    }
    const CScript multisig = GetScriptForMultisig(2, vKeys);
    const UniValue decodedScript = Call("decodescript", "[" + Quoted(HexOf(multisig)) + "]");
    EXPECT_EQ(decodedScript.getKeys(), (Keys{"asm", "reqSigs", "type", "addresses", "p2sh"}));
    EXPECT_EQ(decodedScript["asm"].get_str(), multisig.ToString());
    EXPECT_EQ(decodedScript["reqSigs"].get_int(), 2);
    EXPECT_EQ(decodedScript["type"].get_str(), "multisig");
    ASSERT_EQ(decodedScript["addresses"].size(), 3u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(decodedScript["addresses"][i].get_str(), AddressOf(vKeys[i].GetID()));
    EXPECT_EQ(decodedScript["p2sh"].get_str(), AddressOf(CScriptID(multisig)));

    // A script-hash script gets a script address of its own too.
    EXPECT_EQ(Call("decodescript", "[" + Quoted(HexOf(scriptP2SHTrue)) + "]")["p2sh"].get_str(),
              AddressOf(CScriptID(scriptP2SHTrue)));
    // Three digits do not make whole bytes, so the text is refused even though each character is a
    // hex digit.
    ExpectError(Error("decodescript", "[\"abc\"]"), -8, "argument must be hexadecimal string (not 'abc')");
}

// --- signrawtransaction --------------------------------------------------------------------

TEST_F(RawTransactionTest, SignWithGivenKeyCompletesAndSubmits)
{
    const CTransaction prev = FundKey(COIN);
    const std::string strUnsigned = CreateSpend(prev);

    // No keys given: nothing signs (there is no wallet), and the input is reported.
    const UniValue unsignedResult = Call("signrawtransaction", "[" + Quoted(strUnsigned) + ",null,[]]");
    EXPECT_EQ(unsignedResult.getKeys(), (Keys{"hex", "complete", "errors"}));
    EXPECT_FALSE(unsignedResult["complete"].get_bool());
    ASSERT_EQ(unsignedResult["errors"].size(), 1u);
    EXPECT_EQ(unsignedResult["errors"][0]["txid"].get_str(), prev.GetHash().GetHex());
    // The message comes from running the script: without a signature the stack is empty, and the
    // first opcode of a key-hash script needs an item to duplicate.
    EXPECT_EQ(unsignedResult["errors"][0]["error"].get_str(), "Operation not valid with the current stack size");
    EXPECT_EQ(Call("signrawtransaction", "[" + Quoted(strUnsigned) + "]")["complete"].get_bool(), false);

    const UniValue signedResult =
        Call("signrawtransaction", "[" + Quoted(strUnsigned) + ",[],[" + Quoted(SecretOf(key)) + "],\"ALL\"]");
    // "errors" is left out of a complete result, so a caller can't expect the member to be there.
    EXPECT_EQ(signedResult.getKeys(), (Keys{"hex", "complete"}));
    EXPECT_TRUE(signedResult["complete"].get_bool());
    const std::string strSigned = signedResult["hex"].get_str();
    EXPECT_TRUE(InputVerifies(strSigned, 0, scriptKey));

    // Submitted: accepted, relayed once, no lock request asked for.
    const std::string strTxid = Decode(strSigned).GetHash().GetHex();
    EXPECT_EQ(Call("sendrawtransaction", "[" + Quoted(strSigned) + "]").get_str(), strTxid);
    EXPECT_TRUE(mempool.Exists(Decode(strSigned).GetHash()));
    EXPECT_EQ(vCalls, (std::vector<std::string>{"relay (pooled)"}));

    // A spend by a pool transaction does not hide the output from signing.
    const UniValue again = Call("signrawtransaction", "[" + Quoted(strUnsigned) + ",[],[" + Quoted(SecretOf(key)) + "]]");
    // Equal text needs two more things to hold: a hash type left out must mean "ALL", as passed in
    // the first call, and signing the same input twice with the same key must give the same
    // signature bytes.
    EXPECT_EQ(again["hex"].get_str(), strSigned);
}

TEST_F(RawTransactionTest, MultisigSignedInTwoStepsAndMerged)
{
    std::vector<CKey> vKeys(3);
    std::vector<CPubKey> vPubKeys;
    for (CKey& k : vKeys) {
        k.MakeNewKey(true);
        vPubKeys.push_back(k.GetPubKey());
    }
    const CScript redeem = GetScriptForMultisig(2, vPubKeys);
    // The output holds just the hash of redeem, so the script itself has to reach the command
    // through the redeemScript member below.
    const CScript scriptP2SH = GetScriptForDestination(CScriptID(redeem));
    const CTransaction prev = Fund({CTxOut(COIN, scriptP2SH)}, 1);
    const std::string strUnsigned = CreateSpend(prev);
    const std::string strPrevTxs = "[{\"txid\":\"" + prev.GetHash().GetHex() + "\",\"vout\":0,\"scriptPubKey\":\"" +
                                   HexOf(scriptP2SH) + "\",\"redeemScript\":\"" + HexOf(redeem) + "\"}]";

    // With keys given, a script-hash previous output needs its redeem script.
    const std::string strPrevNoRedeem =
        "[{\"txid\":\"" + prev.GetHash().GetHex() + "\",\"vout\":0,\"scriptPubKey\":\"" + HexOf(scriptP2SH) + "\"}]";
    ExpectError(Error("signrawtransaction",
                      "[" + Quoted(strUnsigned) + "," + strPrevNoRedeem + ",[" + Quoted(SecretOf(vKeys[0])) + "]]"),
                -3, "Missing redeemScript");

    std::vector<std::string> vPartial;
    // Both rounds start from the same unsigned text, so each copy ends up with one signature of
    // the two required. Leaving out the middle key makes the later merge put signatures of keys 0
    // and 2 in key order, which the multisig check demands, with a gap between them.
    for (int i : {0, 2}) {
        const UniValue r = Call("signrawtransaction",
                                "[" + Quoted(strUnsigned) + "," + strPrevTxs + ",[" + Quoted(SecretOf(vKeys[i])) + "]]");
        EXPECT_FALSE(r["complete"].get_bool());
        vPartial.push_back(r["hex"].get_str());
    }
    // Equal copies would mean that both carry the same signature, and the merge below could not
    // reach two.
    EXPECT_NE(vPartial[0], vPartial[1]);

    // Both copies back to back, merged without any key.
    const UniValue merged = Call("signrawtransaction", "[" + Quoted(vPartial[0] + vPartial[1]) + ",null,[]]");
    // With an empty key list, both signatures must come out of the copies, one from key 0 and one
    // from key 2, to satisfy 2 of 3.
    EXPECT_TRUE(merged["complete"].get_bool()) << merged.write();
    EXPECT_TRUE(InputVerifies(merged["hex"].get_str(), 0, scriptP2SH));
    // A copy with fewer inputs adds nothing and takes nothing away.
    const std::string strNoInputs = Call("createrawtransaction", "[[],{}]").get_str();
    EXPECT_TRUE(Call("signrawtransaction", "[" + Quoted(merged["hex"].get_str() + strNoInputs) + ",null,[]]")["complete"]
                    .get_bool());
}

TEST_F(RawTransactionTest, SignInputErrorsAndGivenPreviousOutputs)
{
    const CTransaction prev = FundKey(COIN);
    CTxOut mintOut(COIN, CScript() << OP_ZEROCOINMINT << std::vector<unsigned char>(32, 7));
    const CTransaction mint = Fund({mintOut}, 1);
    const std::string strKey = Quoted(SecretOf(key));

    // An unknown previous transaction and a zerocoin mint are not spendable here.
    for (const CTransaction* pprev : {static_cast<const CTransaction*>(nullptr), &mint}) {
        // A null pointer selects txid 77, which this test does not fund. The mint output does
        // exist, yet it is reported with the same text as a missing one.
        CMutableTransaction mtx;
        mtx.vin.emplace_back(pprev ? pprev->GetHash() : uint256(77), 0);
        mtx.vout.emplace_back(COIN / 2, scriptKey);
        const UniValue r = Call("signrawtransaction", "[" + Quoted(EncodeHexTx(CTransaction(mtx))) + ",null,[" + strKey + "]]");
        // An input that can't be signed is not an RPC error: the command still returns a result
        // and lists the input under "errors".
        ASSERT_EQ(r["errors"].size(), 1u);
        EXPECT_EQ(r["errors"][0]["error"].get_str(), "Input not found or already spent");
    }

    // A previous output given in the call: one that contradicts a known output is refused,
    // one that matches is accepted, one of an unknown transaction is added and signed.
    const std::string strUnsigned = CreateSpend(prev);
    const CScript scriptOther = GetScriptForDestination(CScriptID(redeemTrue));
    auto prevTxs = [](const uint256& txid, int nOut, const CScript& script) {
        return "[{\"txid\":\"" + txid.GetHex() + "\",\"vout\":" + std::to_string(nOut) + ",\"scriptPubKey\":\"" +
               HexOf(script) + "\"}]";
    };
    // The message shows the script already known for the output first and the one given in the
    // call second.
    ExpectError(Error("signrawtransaction",
                      "[" + Quoted(strUnsigned) + "," + prevTxs(prev.GetHash(), 0, scriptOther) + ",[" + strKey + "]]"),
                -22, "Previous output scriptPubKey mismatch:\n" + scriptKey.ToString() + "\nvs:\n" + scriptOther.ToString());
    EXPECT_TRUE(Call("signrawtransaction",
                     "[" + Quoted(strUnsigned) + "," + prevTxs(prev.GetHash(), 0, scriptKey) + ",[" + strKey + "]]")["complete"]
                    .get_bool());

    // No output of txid 88 exists here, so the script that the signature is made for can come from
    // nowhere but the call. The index is 5 to show that a given output need not be the first of
    // its transaction.
    CMutableTransaction unknown;
    unknown.vin.emplace_back(uint256(88), 5);
    unknown.vout.emplace_back(COIN, scriptKey);
    const std::string strUnknown = Quoted(EncodeHexTx(CTransaction(unknown)));
    const UniValue added =
        Call("signrawtransaction", "[" + strUnknown + "," + prevTxs(uint256(88), 5, scriptKey) + ",[" + strKey + "]]");
    EXPECT_TRUE(added["complete"].get_bool());
    EXPECT_TRUE(InputVerifies(added["hex"].get_str(), 0, scriptKey));

    // Previous-output and key errors.
    ExpectError(Error("signrawtransaction", "[" + strUnknown + ",[5]]"), -22,
                "expected object with {\"txid'\",\"vout\",\"scriptPubKey\"}");
    ExpectError(Error("signrawtransaction", "[" + strUnknown + ",[{\"txid\":\"" + uint256(88).GetHex() + "\",\"vout\":0}]]"),
                -3, "Missing scriptPubKey");
    // A negative vout gives -22 here, while createrawtransaction refuses it with -8.
    ExpectError(Error("signrawtransaction", "[" + strUnknown + "," + prevTxs(uint256(88), -1, scriptKey) + "]"), -22,
                "vout must be positive");
    ExpectError(Error("signrawtransaction", "[" + strUnknown + ",null,[\"notakey\"]]"), -5, "Invalid private key");
    ExpectError(Error("signrawtransaction", "[" + strUnknown + ",null,[" + Quoted(std::string(1 << 20, '5')) + "]]"), -5,
                "Invalid private key");
    // Hash type names are case-sensitive: "ALL" is accepted in the tests around this one, "all" is
    // not.
    ExpectError(Error("signrawtransaction", "[" + strUnknown + ",null,null,\"all\"]"), -8, "Invalid sighash param");
    // Key errors come before previous-output errors, and those before the hash type.
    ExpectError(Error("signrawtransaction", "[" + strUnknown + ",[5],[\"notakey\"],\"all\"]"), -5, "Invalid private key");
    ExpectError(Error("signrawtransaction", "[" + strUnknown + ",[5],null,\"all\"]"), -22,
                "expected object with {\"txid'\",\"vout\",\"scriptPubKey\"}");
    ExpectError(Error("signrawtransaction", "[\"zz\"]"), -8, "argument 1 must be hexadecimal string (not 'zz')");
    // Valid hex, but two bytes are not even enough for the four-byte version, so the decoder
    // refuses it.
    ExpectError(Error("signrawtransaction", "[\"0100\"]"), -22, "TX decode failed");
}

TEST_F(RawTransactionTest, RegressionTestNetworkLooksPreviousTransactionsUp)
{
    // Chosen before any command runs, as the outcome differs by network: the missing input below
    // is reported as "Input not found", where the tests without this line get "Input not found or
    // already spent".
    SelectParams(CBaseChainParams::REGTEST);
    // The previous transaction is in the pool, whose outputs the private view sees too.
    const CTransaction prev = FundKey(COIN);
    const CTransaction spend(Spend({{prev, 0}}, {CTxOut(COIN - 100000, scriptKey)}));
    ASSERT_EQ(Call("sendrawtransaction", "[" + Quoted(EncodeHexTx(spend)) + "]").get_str(), spend.GetHash().GetHex());
    // Input 0 spends the pooled transaction and input 1 a txid that does not exist, so a single
    // call covers both a previous transaction that is found and one that is not.
    CMutableTransaction child;
    child.vin.emplace_back(spend.GetHash(), 0);
    child.vin.emplace_back(uint256(4242), 0);
    child.vout.emplace_back(COIN / 2, scriptKey);
    const UniValue r = Call("signrawtransaction", "[" + Quoted(EncodeHexTx(CTransaction(child))) + ",null,[" +
                                                      Quoted(SecretOf(key)) + "]]");
    ASSERT_EQ(r["errors"].size(), 1u) << r.write();
    EXPECT_EQ(r["errors"][0]["txid"].get_str(), uint256(4242).GetHex());
    EXPECT_EQ(r["errors"][0]["error"].get_str(), "Input not found");
    // One missing input does not hold up the others: input 0 is fully signed although the result
    // as a whole carries an error.
    EXPECT_TRUE(InputVerifies(r["hex"].get_str(), 0, scriptKey));
}

TEST_F(RawTransactionTest, SingleLeavesInputsWithoutOutputUnsigned)
{
    const CTransaction prev = Fund({CTxOut(COIN, scriptKey), CTxOut(COIN, scriptKey)}, 1);
    CMutableTransaction mtx;
    mtx.vin.emplace_back(prev.GetHash(), 0);
    mtx.vin.emplace_back(prev.GetHash(), 1);
    // SINGLE ties input n to output n. With two inputs and one output, input 0 has its partner and
    // input 1 has none, so exactly input 1 is expected in the errors.
    mtx.vout.emplace_back(COIN, scriptKey);
    const std::string strHex = Quoted(EncodeHexTx(CTransaction(mtx)));
    for (const char* pszType : {"SINGLE", "SINGLE|ANYONECANPAY"}) {
        SCOPED_TRACE(pszType);
        const UniValue r =
            Call("signrawtransaction", "[" + strHex + ",null,[" + Quoted(SecretOf(key)) + "],\"" + pszType + "\"]");
        ASSERT_EQ(r["errors"].size(), 1u) << r.write();
        EXPECT_EQ(r["errors"][0]["vout"].get_int(), 1);
        EXPECT_TRUE(InputVerifies(r["hex"].get_str(), 0, scriptKey));
    }
    // These types do not pair an input with the output of the same index, so the same transaction
    // can be signed completely.
    for (const char* pszType : {"ALL", "NONE", "ALL|ANYONECANPAY", "NONE|ANYONECANPAY"}) {
        SCOPED_TRACE(pszType);
        EXPECT_TRUE(Call("signrawtransaction", "[" + strHex + ",null,[" + Quoted(SecretOf(key)) + "],\"" + pszType + "\"]")
                        ["complete"]
                            .get_bool());
    }
}

TEST_F(RawTransactionTest, SignBoundsItsInput)
{
    CMutableTransaction small;
    small.vin.emplace_back(uint256(5), 0);
    small.vout.emplace_back(COIN, scriptKey);
    const std::string strSmall = EncodeHexTx(CTransaction(small));
    std::string strCopies;
    for (int i = 0; i < 64; i++)
        strCopies += strSmall;
    // The copies are merged into one transaction with one input, hence one error and not 64. This
    // also shows that 64 is still allowed; the next check adds one copy more.
    EXPECT_EQ(Call("signrawtransaction", "[" + Quoted(strCopies) + ",null,[]]")["errors"].size(), 1u);
    ExpectError(Error("signrawtransaction", "[" + Quoted(strCopies + strSmall) + ",null,[]]"), -8,
                "Invalid parameter, at most 64 transactions");

    // One copy larger than a valid transaction can be.
    CMutableTransaction large = small;
    // The script alone takes up the full 150000 bytes, so the fields around it, 64 bytes in this
    // transaction, push the size to 150064.
    const std::vector<unsigned char> vchNops(MAX_TRANSACTION_SIZE, OP_NOP);
    large.vout[0].scriptPubKey = CScript(vchNops.begin(), vchNops.end());
    ExpectError(Error("signrawtransaction", "[" + Quoted(EncodeHexTx(CTransaction(large))) + "]"), -8,
                "Invalid parameter, transaction larger than 150000 bytes");
    // Dropping 100 bytes leaves a script of 149900. Version 4, input count 1, input 41, output
    // count 1, amount 8, script length 5 and lock time 4 add 64, giving 149964, just within the
    // limit. The call then gets as far as reporting the unsigned input.
    large.vout[0].scriptPubKey = CScript(vchNops.begin() + 100, vchNops.end());
    EXPECT_FALSE(Call("signrawtransaction", "[" + Quoted(EncodeHexTx(CTransaction(large))) + "]")["complete"].get_bool());
    // Text too long to hold 64 such copies is refused before it is decoded.
    ExpectError(Error("signrawtransaction", "[" + Quoted(std::string(2 * 64 * MAX_TRANSACTION_SIZE + 2, '0')) + "]"), -8,
                "Invalid parameter, at most 64 transactions of at most 150000 bytes");

    // No valid transaction has an output at index 150000 / 9 or beyond.
    auto prevTxs = [this](int nOut) {
        return "[{\"txid\":\"" + uint256(5).GetHex() + "\",\"vout\":" + std::to_string(nOut) + ",\"scriptPubKey\":\"" +
               HexOf(scriptKey) + "\"}]";
    };
    // An output takes at least 9 bytes, 8 for the amount and 1 for an empty script's length.
    // 150000 / 9 rounds down to 16666, so that is the first index refused and 16665 the last one
    // accepted.
    ExpectError(Error("signrawtransaction", "[" + Quoted(strSmall) + "," + prevTxs(16666) + "]"), -8,
                "Invalid parameter, vout out of range");
    // The largest signed 32-bit value still reads as an integer, so it is the range check that has
    // to stop it.
    ExpectError(Error("signrawtransaction", "[" + Quoted(strSmall) + "," + prevTxs(2147483647) + "]"), -8,
                "Invalid parameter, vout out of range");
    // Index 16665 passes the range check. The input is still reported because the transaction
    // spends output 0, and the call described a different output of the same txid.
    EXPECT_EQ(Call("signrawtransaction", "[" + Quoted(strSmall) + "," + prevTxs(16665) + ",[]]")["errors"][0]["error"]
                  .get_str(),
              "Input not found or already spent");
}

// --- sendrawtransaction ----------------------------------------------------------------------

TEST_F(RawTransactionTest, SendOutcomes)
{
    const CTransaction prev = FundKey(COIN);
    // The fee is 100000 units, or 0.001 coins, and passes without allowhighfees.
    const CMutableTransaction spend = Spend({{prev, 0}}, {CTxOut(COIN - 100000, scriptKey)});
    const std::string strSpend = Quoted(EncodeHexTx(CTransaction(spend)));
    const std::string strTxid = CTransaction(spend).GetHash().GetHex();

    // An instant lock is asked for only once the pool holds the transaction.
    EXPECT_EQ(Call("sendrawtransaction", "[" + strSpend + ",false,true]").get_str(), strTxid);
    // The lock calls come before the relay, and the pool already holds the transaction at the
    // first of them. A plain send, as in the signing test above, records the relay alone.
    EXPECT_EQ(vCalls, (std::vector<std::string>{"request (pooled)", "lock (pooled)", "lq to all (pooled)",
                                                        "relay (pooled)"}));
    // Sent again: no new pool check and no lock request, relayed again.
    vCalls.clear();
    EXPECT_EQ(Call("sendrawtransaction", "[" + strSpend + ",false,true]").get_str(), strTxid);
    EXPECT_EQ(vCalls, (std::vector<std::string>{"relay (pooled)"}));

    // A refused transaction gets no lock request and no relay.
    vCalls.clear();
    CMutableTransaction noOutputs = spend;
    // The output list is emptied while the input stays, so the refusal is about the form of the
    // transaction. It carries -26, in contrast to -25 for the missing inputs below.
    noOutputs.vout.clear();
    ExpectError(Error("sendrawtransaction", "[" + Quoted(EncodeHexTx(CTransaction(noOutputs))) + ",false,true]"), -26,
                "16: bad-tx");
    // Its input refers to a txid that does not exist. Allowing high fees, as the call does, must
    // not get it past that.
    CMutableTransaction orphan;
    orphan.vin.emplace_back(uint256(99), 0);
    orphan.vout.emplace_back(COIN, scriptKey);
    ExpectError(Error("sendrawtransaction", "[" + Quoted(EncodeHexTx(CTransaction(orphan))) + ",true,true]"), -25,
                "Missing inputs");
    // The list was last cleared before the first of the two refused sends, so this covers both of
    // them, although both asked for a lock.
    EXPECT_TRUE(vCalls.empty());

    // Coins of the transaction itself in the chain: refused whatever else is asked.
    ExpectError(Error("sendrawtransaction", "[" + Quoted(EncodeHexTx(prev)) + ",true,true]"), -27,
                "transaction already in block chain");

    ExpectError(Error("sendrawtransaction", "[\"00\"]"), -22, "TX decode failed");
    // Both optional parameters are flags, but a wrong type is answered with -3 for the second and
    // with -1 for the third. Clients that match on the code see the difference.
    ExpectError(Error("sendrawtransaction", "[" + strSpend + ",\"yes\"]"), -3, "Expected type bool, got string");
    ExpectError(Error("sendrawtransaction", "[" + strSpend + ",false,\"yes\"]"), -1,
                "JSON value is not a boolean as expected");
}

TEST_F(RawTransactionTest, SendRefusesAbsurdFeesUnlessAllowed)
{
    const CTransaction prev = FundKey(100 * COIN);
    // Spends 100 coins to pay out one, which leaves a fee of 99 coins.
    const CMutableTransaction spend = Spend({{prev, 0}}, {CTxOut(COIN, scriptKey)});
    const std::string strSpend = Quoted(EncodeHexTx(CTransaction(spend)));
    const UniValue refused = Error("sendrawtransaction", "[" + strSpend + "]");
    ASSERT_TRUE(refused.isObject());
    EXPECT_EQ(refused["code"].get_int(), -25);
    // The reason, the limit for the size and the way past it.
    const unsigned int nSize = static_cast<unsigned int>(
        ::GetSerializeSize(CTransaction(spend), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
    EXPECT_EQ(refused["message"].get_str(),
              "absurdly-high-fee: the fee is above " + FormatAmount(GetAbsurdFeeLimit(nSize)) + " ZELQ, the limit for " +
                  std::to_string(nSize) + " bytes (allowhighfees=true sends it anyway)");
    // The refusal must leave nothing behind in the pool. Otherwise the send below would be treated
    // as a repeat and would prove nothing about allowhighfees.
    EXPECT_FALSE(mempool.Exists(CTransaction(spend).GetHash()));
    EXPECT_EQ(Call("sendrawtransaction", "[" + strSpend + ",true]").get_str(), CTransaction(spend).GetHash().GetHex());
}

// --- getrawtransaction -----------------------------------------------------------------------

TEST_F(RawTransactionTest, GetFromThePoolAndNotFoundTexts)
{
    const CTransaction prev = FundKey(COIN);
    const CTransaction spend(Spend({{prev, 0}}, {CTxOut(COIN - 100000, scriptKey)}));
    ASSERT_EQ(Call("sendrawtransaction", "[" + Quoted(EncodeHexTx(spend)) + "]").get_str(), spend.GetHash().GetHex());
    const std::string strTxid = Quoted(spend.GetHash().GetHex());

    EXPECT_EQ(Call("getrawtransaction", "[" + strTxid + "]").get_str(), EncodeHexTx(spend));
    // A 0, like an absent or null flag, selects the plain hex reply.
    EXPECT_EQ(Call("getrawtransaction", "[" + strTxid + ",0]").get_str(), EncodeHexTx(spend));
    EXPECT_EQ(Call("getrawtransaction", "[" + strTxid + ",null,null]").get_str(), EncodeHexTx(spend));
    // A number counts as true unless it is 0, so -7 asks for the verbose form as well. For a
    // pooled transaction the reply has the same members as decoderawtransaction gives, with
    // nothing about a block.
    for (const char* pszVerbose : {"true", "1", "-7"}) {
        const UniValue verbose = Call("getrawtransaction", "[" + strTxid + "," + pszVerbose + "]");
        EXPECT_EQ(verbose.getKeys(), (Keys{"txid", "version", "size", "locktime", "vin", "vout", "hex"})) << pszVerbose;
    }
    // Numbers are converted to a flag, strings are not, not even the text "true".
    ExpectError(Error("getrawtransaction", "[" + strTxid + ",\"true\"]"), -1, "JSON value is not a boolean as expected");
    ExpectError(Error("getrawtransaction", "[\"xyz\"]"), -8, "parameter 1 must be hexadecimal string (not 'xyz')");

    const std::string strUnknown = Quoted(uint256(12345).GetHex());
    ExpectError(Error("getrawtransaction", "[" + strUnknown + "]"), -5,
                "No such mempool transaction. Use -txindex to enable blockchain transaction queries. "
                "Use gettransaction for wallet transactions.");
    // Turning the index on changes the advice in the message: the hint to use -txindex goes away,
    // and the blockchain is named as searched too.
    fTxIndex = true;
    ExpectError(Error("getrawtransaction", "[" + strUnknown + "]"), -5,
                "No such mempool or blockchain transaction. Use gettransaction for wallet transactions.");

    // The same unknown hash is passed as transaction and as block, and the reply is about the
    // block.
    ExpectError(Error("getrawtransaction", "[" + strUnknown + ",true," + strUnknown + "]"), -5, "Block hash not found");
    // A block known by its header only.
    std::string strTip;
    {
        // Held just for reading the tip; the braces release it before the command runs.
        LOCK(cs_main);
        strTip = Quoted(chainActive.Tip()->GetBlockHash().GetHex());
    }
    // The transaction is in the pool and was returned above, but naming a block limits the search
    // to it, so the call fails instead of falling back to the pool.
    ExpectError(Error("getrawtransaction", "[" + strTxid + ",true," + strTip + "]"), -1, "Block not available");
}

TEST_F(RawTransactionTest, ChainStateNotLoadedIsWarmUp)
{
    // Built first, while the coins view is still in place.
    const std::string strTx = Quoted(EncodeHexTx(FundKey(COIN)));
    CCoinsViewCache* pcoinsSaved = nullptr;
    {
        LOCK(cs_main);
        // Swapping with a null pointer takes the view away and keeps it in pcoinsSaved in one
        // step. The view is not destroyed, so it must be put back below.
        std::swap(pcoinsSaved, pcoinsTip);
    }
    for (const auto& call : std::vector<std::pair<std::string, std::string>>{
             {"getrawtransaction", "[" + Quoted(uint256(1).GetHex()) + "]"},
             {"sendrawtransaction", "[" + strTx + "]"},
             {"signrawtransaction", "[" + strTx + "]"}}) {
        SCOPED_TRACE(call.first);
        // EXPECT, not ASSERT: a failed ASSERT would leave the function here, and pcoinsTip would
        // stay null for the teardown and for later tests.
        EXPECT_EQ(Error(call.first, call.second)["code"].get_int(), -28);
    }
    // Held until the function returns, so the pointer is restored under the same lock it was taken
    // away with.
    LOCK(cs_main);
    pcoinsTip = pcoinsSaved;
}

} // namespace
