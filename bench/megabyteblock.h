/*
 * Builds a synthetic block when a StoredMegabyteBlock is constructed, writes it to disk under a
 * temporary data directory and fills in an index entry for it by hand. SpendLikeTx supplies the
 * filler transactions that bring the block up to size. The data directory has to be redirected
 * before the write, and the write has to succeed before an entry exists, so callers check Stored()
 * before they use Entry(). The destructor takes the entry out of the shared block index under
 * cs_main.
 */
#ifndef ZELQUENT_BENCH_MEGABYTEBLOCK_H
#define ZELQUENT_BENCH_MEGABYTEBLOCK_H

// A 1 MB proof-of-stake block in a block file of a data directory of its own, indexed
// off the active chain: what the getblock and REST benchmarks read.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "blockfiles.h"
#include "blockrecords.h"
#include "blocktree.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "primitives/block.h"
#include "script/script.h"
#include "test/util/tempdir.h"
#include "util.h"
#include "validationstate.h"

/** Transactions of 1 input and 2 pay-to-key-hash outputs, about 226 bytes each. */
inline CTransaction SpendLikeTx(uint32_t n)
{
    // The low 16 bits of n go into the previous hash, so inputs stay distinct for n below 65,536.
    // About 4,400 transactions fill the block, well within that. For n = 300 the two bytes are
    // 0x2c and 0x01.
    CMutableTransaction mtx;
    uint256 hashPrev;
    *(hashPrev.begin()) = 0x5a;
    *(hashPrev.begin() + 1) = static_cast<unsigned char>(n);
    *(hashPrev.begin() + 2) = static_cast<unsigned char>(n >> 8);
    // A signature push (72 bytes) and a compressed key push (33 bytes).
    CScript scriptSig = CScript() << std::vector<unsigned char>(72, 0x30) << std::vector<unsigned char>(33, 0x02);
    mtx.vin.emplace_back(COutPoint(hashPrev, n % 3), scriptSig, 0xffffffff);
    for (int i = 0; i < 2; i++) {
        // The cast keeps the low byte: n = 255 gives one key id of 0xff bytes and one of 0x00
        // bytes.
        std::vector<unsigned char> vKeyId(20, static_cast<unsigned char>(n + i));
        mtx.vout.emplace_back(static_cast<CAmount>(n + 1) * 1000,
                              CScript() << OP_DUP << OP_HASH160 << vKeyId << OP_EQUALVERIFY << OP_CHECKSIG);
    }
    return CTransaction(mtx);
}

/**
 * A proof-of-stake block of about 1 MB stored in a block file of a data directory of its
 * own, indexed (off the active chain, which other benchmarks of this binary own).
 */
class StoredMegabyteBlock
{
public:
    uint256 hash;
    uint64_t nSize = 0;

    StoredMegabyteBlock()
    {
        // Kept apart from the value, because an empty string alone could not tell an unset
        // argument from an empty one.
        fWasSet = IsArgSet("-datadir");
        strWas = GetArgString("-datadir", "");
        SetArgValue("-datadir", dir.Path().string());
        // Drops the cached path so that GetDataDirectory below resolves to the temporary
        // directory.
        ResetDataDirectoryCache();
        boost::filesystem::create_directories(GetDataDirectory() / "blocks");

        CBlock block;
        block.nVersion = 5;
        block.nTime = 1700000000;
        block.nBits = 0x1e0ffff0;
        CMutableTransaction coinbase;
        // The height pushed here, 100, matches the one given to FindBlockPos and set on the index
        // entry.
        coinbase.vin.emplace_back(COutPoint(), CScript() << CScriptNum(100) << OP_0, 0xffffffff);
        coinbase.vout.emplace_back(0, CScript());
        block.vtx.push_back(CTransaction(coinbase));
        CMutableTransaction coinstake;
        coinstake.vin.emplace_back(COutPoint(uint256(0x77), 1), CScript(), 0xffffffff);
        // The empty first output marks a coinstake by the usual proof-of-stake convention; the
        // stake's value is in the second output.
        coinstake.vout.emplace_back(0, CScript());
        coinstake.vout.emplace_back(1000 * COIN, CScript() << std::vector<unsigned char>(33, 0x03) << OP_CHECKSIG);
        block.vtx.push_back(CTransaction(coinstake));
        // The whole block is measured again before each addition, so the loop stops at the first
        // size of at least 1,000,000 bytes, less than one transaction over.
        for (uint32_t n = 0; block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) < 1000000; n++)
            block.vtx.push_back(SpendLikeTx(n));
        // The header commits to the merkle root, so this must follow the last transaction and
        // precede GetHash.
        block.hashMerkleRoot = block.BuildMerkleTree();
        // Filler bytes in place of a real signature, set before nSize is taken.
        block.vchBlockSig.assign(71, 0x30);
        hash = block.GetHash();
        nSize = block.GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);

        LOCK(cs_main);
        CValidationState state;
        CDiskBlockPos pos;
        const unsigned int nDiskSize =
            static_cast<unsigned int>(block.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
        // If no position is found or the write fails, pindex stays null and Stored() returns
        // false.
        if (!FindBlockPos(state, pos, nDiskSize + 8, 100, block.nTime) || !WriteBlockToDisk(block, pos))
            return;
        pindex = InsertBlockIndex(hash);
        // The assignment below overwrites the whole entry, including the hash pointer that
        // InsertBlockIndex left in it, so the pointer is saved here and put back afterwards.
        const uint256* phash = pindex->phashBlock;
        *pindex = CBlockIndex(block);
        pindex->phashBlock = phash;
        pindex->nHeight = 100;
        pindex->nTx = static_cast<uint32_t>(block.vtx.size());
        pindex->nFile = pos.nFile;
        pindex->nDataPos = pos.nPos;
        pindex->nStatus |= BLOCK_HAVE_DATA;
        pindex->RaiseValidity(BLOCK_VALID_TRANSACTIONS);
    }

    ~StoredMegabyteBlock()
    {
        {
            LOCK(cs_main);
            if (pindex != nullptr) {
                // Erased before the delete, within one lock, so no holder of cs_main finds a
                // dangling pointer in the map.
                mapBlockIndex.erase(hash);
                delete pindex;
            }
        }
        if (fWasSet)
            SetArgValue("-datadir", strWas);
        ResetDataDirectoryCache();
    }

    bool Stored() const { return pindex != nullptr; }
    const CBlockIndex* Entry() const { return pindex; }

private:
    // As a member it is built before the constructor body needs its path and destroyed only after
    // the destructor body has run.
    TemporaryDirectory dir{"zelq-bench-getblock"};
    bool fWasSet = false;
    std::string strWas;
    // Null until the block is on disk. The destructor deletes it, so pointers from Entry() must
    // not outlive this object.
    CBlockIndex* pindex = nullptr;
};

#endif // ZELQUENT_BENCH_MEGABYTEBLOCK_H
