#ifndef ZELQUENT_TEST_UTIL_WALLETSAMPLE_H
#define ZELQUENT_TEST_UTIL_WALLETSAMPLE_H

// Header-only: a stand-in of the wallet transaction's stored form, and a sample wallet
// file with records of every kind the salvage tells apart, for the storage tests, the
// crash test's child, the record tool of the daemon tests and the benchmarks.

#include "hash.h"
#include "key.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "serialize.h"
#include "wallet/deterministicmint.h"
#include "wallet/keyrecords.h"
#include "wallet/orderpos.h"
#include "wallet/walletdb.h"

#include <string>
#include <utility>
#include <vector>

/**
 * A stand-in of the wallet transaction in its stored form: the transaction, its block
 * link, an empty list of merkle transactions, the value map carrying the from-account,
 * order position and smart time, the order form, the time flags, from-me and a spent
 * byte.
 */
struct StandInWalletTx {
    CMutableTransaction tx;
    uint256 hashBlock;
    std::vector<uint256> vMerkleBranch;
    int32_t nIndex = -1;
    mapValue_t mapValue;
    std::vector<std::pair<std::string, std::string>> vOrderForm;
    uint32_t fTimeReceivedIsTxTime = 0;
    uint32_t nTimeReceived = 0;
    bool fFromMe = false;
    std::string strFromAccount;
    int64_t nOrderPos = -1;
    uint32_t nTimeSmart = 0;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        mapValue_t mapStored = mapValue;
        mapStored["fromaccount"] = strFromAccount;
        WriteOrderPos(nOrderPos, mapStored);
        if (nTimeSmart != 0)
            mapStored["timesmart"] = std::to_string(nTimeSmart);
        ::Serialize(s, tx);
        ::Serialize(s, hashBlock);
        ::Serialize(s, vMerkleBranch);
        ::Serialize(s, nIndex);
        WriteCompactSize(s, 0);
        ::Serialize(s, mapStored);
        ::Serialize(s, vOrderForm);
        ::Serialize(s, fTimeReceivedIsTxTime);
        ::Serialize(s, nTimeReceived);
        ::Serialize(s, fFromMe);
        ::Serialize(s, false);
    }
};

/** What a sample wallet holds, to check a salvaged copy against. */
struct SampleWallet {
    std::vector<CPubKey> vKeys; // "key" and "keymeta" records
    std::vector<uint256> vTxHashes;
    uint256 hashSeed;
    std::vector<uint256> vMintPubcoinHashes; // "dzzelq" records
};

/** The sample's number of deterministic mints, and of mint-pool entries (a few more). */
static constexpr uint32_t SAMPLE_MINTS = 2;
static constexpr uint32_t SAMPLE_MINT_POOL = 4;

/** A wallet transaction paying nValue, with a comment of nCommentBytes in its value map. */
inline StandInWalletTx SampleWalletTx(int64_t nValue, size_t nCommentBytes)
{
    StandInWalletTx wtx;
    wtx.tx.nVersion = 1;
    wtx.tx.vin.resize(1);
    wtx.tx.vin[0].prevout.n = static_cast<uint32_t>(nValue);
    wtx.tx.vout.resize(1);
    wtx.tx.vout[0].nValue = nValue;
    wtx.tx.vout[0].scriptPubKey = CScript() << OP_TRUE;
    wtx.mapValue["comment"] = std::string(nCommentBytes, 'c');
    wtx.nOrderPos = nValue;
    wtx.nTimeReceived = static_cast<uint32_t>(1600000000 + nValue);
    return wtx;
}

/**
 * Writes nKeys plain keys with their metadata, one redeem script, a seed with its hash and
 * counter, deterministic mints of it and its mint pool, nTx wallet transactions, names,
 * key-pool entries and a best block into the file ("cr+").
 */
inline SampleWallet WriteSampleWallet(const std::string& strFile, int nKeys, int nTx, size_t nCommentBytes = 100)
{
    SampleWallet sample;
    CWalletDB walletdb(strFile, "cr+");
    walletdb.BeginTxn();
    for (int i = 0; i < nKeys; i++) {
        CKey key;
        key.MakeNewKey(true);
        walletdb.WriteKey(key.GetPubKey(), key.GetPrivKey(), CKeyMetadata(1600000000 + i));
        walletdb.WritePool(i, CKeyPool(1600000000 + i, key.GetPubKey()));
        walletdb.WriteName("address" + std::to_string(i), "label " + std::to_string(i));
        sample.vKeys.push_back(key.GetPubKey());
    }
    const CScript script = CScript() << OP_TRUE << OP_DROP << OP_TRUE;
    walletdb.WriteCScript(Hash160(script.begin(), script.end()), script);
    const std::string strSeed = "sample seed " + strFile;
    const uint256 seed = Hash(strSeed.begin(), strSeed.end());
    sample.hashSeed = Hash(seed.begin(), seed.end());
    walletdb.WriteZZELQSeed(sample.hashSeed, LockedByteVector(seed.begin(), seed.end()));
    walletdb.WriteZZELQCount(SAMPLE_MINTS);
    for (uint32_t nCount = 1; nCount <= SAMPLE_MINT_POOL; nCount++) {
        const std::string strPubcoin = "sample pubcoin " + std::to_string(nCount);
        const uint256 hashPubcoin = Hash(strPubcoin.begin(), strPubcoin.end());
        walletdb.WriteMintPoolPair(sample.hashSeed, hashPubcoin, nCount);
        if (nCount > SAMPLE_MINTS)
            continue;
        CDeterministicMint dMint(2, nCount, sample.hashSeed, Hash(hashPubcoin.begin(), hashPubcoin.end()),
                                 hashPubcoin, Hash(strPubcoin.rbegin(), strPubcoin.rend()));
        dMint.SetDenomination(ZQ_ONE);
        walletdb.WriteDeterministicMint(dMint);
        sample.vMintPubcoinHashes.push_back(hashPubcoin);
    }
    walletdb.WriteBestBlock(CBlockLocator(std::vector<uint256>(1, sample.hashSeed)));
    for (int i = 0; i < nTx; i++) {
        const StandInWalletTx wtx = SampleWalletTx(i + 1, nCommentBytes);
        const uint256 hash = CTransaction(wtx.tx).GetHash();
        walletdb.WriteTx(hash, wtx);
        sample.vTxHashes.push_back(hash);
    }
    walletdb.CommitTxn();
    return sample;
}

#endif // ZELQUENT_TEST_UTIL_WALLETSAMPLE_H
