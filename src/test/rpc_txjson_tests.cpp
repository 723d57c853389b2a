/*
 * Checks the JSON written for transactions, their block fields and refused inputs, comparing the
 * order of the keys as well as the values. The fixture's tests build a small block tree or a lone
 * transaction, hand it to TxToJSON and compare the result with a table, with TxFieldsToJSON or
 * with literal text; both hold cs_main throughout. InputErrorToJSON is tested without a chain
 * because it takes just an input, an output array and a message.
 */
#include "rpc/txjson.h"

#include "chainlocks.h"
#include "core_io.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "sync.h"
#include "uint256.h"

#include "test/util/chainsetup.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Keys;

// getKeys returns the keys in insertion order and vectors compare in order, so this list fixes the
// sequence of the fields as well as their presence.
const Keys TX_KEYS = {"txid", "version", "size", "locktime", "vin", "vout", "hex"};

// Takes keys by value, so TX_KEYS stays unchanged when a case appends to it.
Keys With(Keys keys, const Keys& more)
{
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

CTransaction SpendTx()
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256(7), 1), CScript() << OP_TRUE, 0xffffffff);
    mtx.vout.emplace_back(1250000000, CScript() << OP_TRUE);
    return CTransaction(mtx);
}

class TxToJSONTest : public BlockTreeTest
{
};

TEST_F(TxToJSONTest, BlockKeysFollowTheTransactionFields)
{
    LOCK(cs_main);
    CBlockIndex* ptip = AddBlocks(nullptr, 5); // heights 0 to 4
    Activate(ptip);
    CBlockIndex* pmid = ptip->pprev->pprev; // height 2, 3 confirmations
    CBlockIndex* pfork = AddHeader(pmid);   // height 3, off the active chain
    const CTransaction tx = SpendTx();

    // The block fields grow with what is known: no hash adds nothing, an unknown hash adds
    // blockhash, a known block off the active chain adds zero confirmations, and an active one
    // adds both times. Confirmations are tip height minus block height plus one: 4 - 2 + 1 = 3 for
    // pmid.
    const struct {
        const char* pszCase;
        uint256 hashBlock;
        Keys keys;
        int64_t nConfirmations; // -1: none
        int64_t nTime;          // -1: none
    } cases[] = {
        {"no block", uint256(), TX_KEYS, -1, -1},
        {"unknown block", uint256(0xabcdef), With(TX_KEYS, {"blockhash"}), -1, -1},
        {"off the active chain", pfork->GetBlockHash(), With(TX_KEYS, {"blockhash", "confirmations"}), 0, -1},
        {"tip", ptip->GetBlockHash(), With(TX_KEYS, {"blockhash", "confirmations", "time", "blocktime"}), 1,
         ptip->GetBlockTime()},
        {"deeper", pmid->GetBlockHash(), With(TX_KEYS, {"blockhash", "confirmations", "time", "blocktime"}), 3,
         pmid->GetBlockTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        UniValue entry(UniValue::VOBJ);
        TxToJSON(tx, c.hashBlock, entry);
        EXPECT_EQ(entry.getKeys(), c.keys);
        // The transaction fields are exactly those of the transaction writer.
        UniValue fields(UniValue::VOBJ);
        TxFieldsToJSON(tx, uint256(), fields);
        for (const std::string& strKey : TX_KEYS)
            EXPECT_EQ(entry[strKey].write(), fields[strKey].write()) << strKey;
        if (c.hashBlock != 0) {
            EXPECT_EQ(entry["blockhash"].get_str(), c.hashBlock.GetHex());
        }
        // Zero is a real expected value here, for the fork block, so -1 marks absence.
        if (c.nConfirmations >= 0) {
            EXPECT_EQ(entry["confirmations"].get_int64(), c.nConfirmations);
        }
        if (c.nTime >= 0) {
            EXPECT_EQ(entry["time"].get_int64(), c.nTime);
            EXPECT_EQ(entry["blocktime"].get_int64(), c.nTime);
        }
    }
}

TEST_F(TxToJSONTest, CoinbaseAndZerocoinSpendInputs)
{
    LOCK(cs_main);
    CMutableTransaction coinbase;
    coinbase.vin.emplace_back(COutPoint(), CScript() << OP_5 << OP_0, 0xffffffff);
    coinbase.vout.emplace_back(0, CScript());
    UniValue entry(UniValue::VOBJ);
    TxToJSON(CTransaction(coinbase), uint256(), entry);
    // OP_5 is the byte 55 and OP_0 the byte 00, which gives 5500.
    EXPECT_EQ(entry["vin"].write(), "[{\"coinbase\":\"5500\",\"sequence\":4294967295}]");

    // A lone zerocoin spend has a null previous output too, and is no coinbase.
    CMutableTransaction spend = coinbase;
    spend.vin[0].scriptSig = CScript() << OP_ZEROCOINSPEND << std::vector<unsigned char>(4, 0x11);
    spend.vin[0].nSequence = 5; // the denomination
    UniValue entrySpend(UniValue::VOBJ);
    TxToJSON(CTransaction(spend), uint256(), entrySpend);
    const UniValue& in = entrySpend["vin"][0];
    EXPECT_EQ(in.getKeys(), (Keys{"txid", "vout", "scriptSig", "sequence"}));
    EXPECT_EQ(in["txid"].get_str(), std::string(64, '0'));
    // The null outpoint's index is 0xffffffff, which has to print as 4294967295 and not as -1.
    EXPECT_EQ(in["vout"].write(), "4294967295");
    // c2 is the spend opcode, 04 the push length and 11 four times the data.
    EXPECT_EQ(in["scriptSig"]["hex"].get_str(), "c20411111111");
    EXPECT_EQ(in["sequence"].write(), "5");
}

TEST(InputErrorToJSON, EntryFieldsAndUnsignedValues)
{
    CTxIn txin(COutPoint(uint256(9), 0xffffffff), CScript() << std::vector<unsigned char>{0xab, 0xcd}, 0xffffffff);
    UniValue errors(UniValue::VARR);
    InputErrorToJSON(txin, errors, "Input not found or already spent");
    InputErrorToJSON(CTxIn(COutPoint(uint256(10), 2), CScript(), 0), errors, "second");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].getKeys(), (Keys{"txid", "vout", "scriptSig", "sequence", "error"}));
    // The script is plain hex here, with 02 as the push length before abcd, unlike the scriptSig
    // object that TxToJSON writes.
    EXPECT_EQ(errors[0].write(), "{\"txid\":\"" + uint256(9).GetHex() +
                                     "\",\"vout\":4294967295,\"scriptSig\":\"02abcd\",\"sequence\":4294967295,"
                                     "\"error\":\"Input not found or already spent\"}");
    EXPECT_EQ(errors[1]["scriptSig"].get_str(), "");
    EXPECT_EQ(errors[1]["vout"].write(), "2");
}

} // namespace
