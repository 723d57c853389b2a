#ifndef ZELQUENT_TEST_REGTESTCHAIN_H
#define ZELQUENT_TEST_REGTESTCHAIN_H

// A regression-test chain in the process-wide chain state (mapBlockIndex, chainActive,
// pcoinsTip, which the caller sets up with the regression-test network selected), grown
// by mined proof-of-work blocks whose coinbases pay test key 0.
//
//   IN_MEMORY: blocks stay in this object (their entries get made-up positions);
//              connecting checks a block completely (ConnectBlock, check-only) and
//              applies it to pcoinsTip. No undo data: blocks are not disconnected.
//   ON_DISK:   blocks go to the block files of the data directory; connecting stores
//              (undo data, validity, zerocoin and index records), and the tip can be
//              disconnected again. Needs pblocktree and zerocoinDB open.
//
// Connecting moves chainActive's tip and nothing else of chain activation runs. Every
// call takes cs_main itself.

#include <cstdint>
#include <map>
#include <vector>

#include "amount.h"
#include "keystore.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "test/regtestblocks.h"
#include "uint256.h"

class CBlockIndex;
class CValidationState;

class RegtestChain
{
public:
    enum class Storage { IN_MEMORY, ON_DISK };

    explicit RegtestChain(Storage storageIn);

    /** The test keys, which sign the spends of Spend. */
    CBasicKeyStore keystore;
    /** Where the coinbases pay: test key 0. */
    const CScript scriptPayout;

    /** The genesis entry; the first call stores and connects the network's genesis block. */
    CBlockIndex* Genesis();

    /**
     * A mined block on pprev (the tip when null): a coinbase paying the block value plus
     * the fees vtx pays against pcoinsTip (outputs of earlier transactions of vtx count),
     * then vtx. Each block gets its own coinbase, so blocks on competing branches differ.
     */
    CBlock CreateBlock(const std::vector<CTransaction>& vtx = {}, const CBlockIndex* pprev = nullptr);
    /** After a test changed a block: its merkle root rebuilt and mined again. */
    static void Remine(CBlock& block);

    /**
     * Accepts the header and stores the block's data (no block checks: connecting runs
     * them); the entry, or null with the state saying why the header was refused.
     */
    CBlockIndex* Store(const CBlock& block, CValidationState& state);
    /**
     * Connects the stored block of pindex, a child of the tip: ConnectBlock on a cache
     * over pcoinsTip, which is flushed, and the block becomes the tip. False, with nothing
     * changed but the entry, when ConnectBlock refuses.
     */
    bool Connect(const CBlock& block, CBlockIndex* pindex, CValidationState& state);
    /** Creates, stores and connects a block with vtx; fails the test when refused. */
    CBlockIndex* Extend(const std::vector<CTransaction>& vtx = {});
    /** n blocks without transactions of their own. */
    void ExtendEmpty(int n);
    /** ON_DISK: DisconnectBlock of the tip on a cache over pcoinsTip, flushed, and the
     *  predecessor becomes the tip; false (nothing changed) when it fails. */
    bool DisconnectTip(CValidationState& state, bool* pfClean = nullptr);

    /** The block of an entry of this chain. */
    CBlock ReadBlock(const CBlockIndex* pindex) const;
    /** The coinbase of the active chain's block at nHeight. */
    CTransaction CoinbaseAt(int nHeight) const;
    /**
     * A transaction with the outputs vout that no block holds, credited to pcoinsTip as if
     * made at height 1: coins to spend at once, without mining past the coinbase maturity.
     */
    CTransaction Fund(const std::vector<CTxOut>& vout);
    /** A transaction spending the outputs to vout, signed with the test keys. */
    CTransaction Spend(const std::vector<SpentOutput>& vInputs, const std::vector<CTxOut>& vout) const;

private:
    const Storage storage;
    std::map<uint256, CBlock> mapMemoryBlocks;
    uint32_t nExtraNonce = 0;
    uint32_t nFunded = 0;
};

#endif // ZELQUENT_TEST_REGTESTCHAIN_H
