#ifndef ZELQUENT_TEST_REGTESTCHAINFILE_H
#define ZELQUENT_TEST_REGTESTCHAINFILE_H

// Whole regression-test chains for tests, benchmarks and the chain tool: proof-of-work
// blocks (the network takes them without checking their work) on the network's genesis
// block with spends signed by the fixed test keys, built apart from the process-wide chain
// state, then staked blocks past the proof-of-stake switch; written out in block-file
// format as an import file. The curve contexts must be running. Everything but the
// proofs of private zerocoin spends (which draw randomness) is deterministic: the same
// arguments give the same blocks on every run up to the first private spend.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "primitives/block.h"
#include "zerocoin/denominations.h"

class CBlockIndex;

/**
 * A block on pprev (an entry of any index; null for none) with the coinbase paying the
 * block value to test key nPayKey (and, with nPadBytes, an unspendable output carrying that
 * many bytes), then vtx; mined, unless the selected network skips the proof-of-work check
 * (the regression-test network does). nExtraNonce tells apart competing blocks.
 */
CBlock MineRegtestChildBlock(const CBlockIndex* pprev, const std::vector<CTransaction>& vtx = {},
                             uint32_t nExtraNonce = 0, size_t nPayKey = 0, size_t nPadBytes = 0);

/** A mined block on pprev whose one extra transaction is not final at its height: the
 *  header is accepted, the block then refused ("bad-txns-nonfinal", score 10). */
CBlock MineNonFinalBlock(const CBlockIndex* pprev, uint32_t nExtraNonce = 0);

/** A mined block on pprev whose one extra transaction spends an output that does not
 *  exist: it is stored, then refused while being connected (score 100). */
CBlock MineMissingInputBlock(const CBlockIndex* pprev, uint32_t nExtraNonce = 0);

/**
 * Blocks 1 to nLength on the regression-test genesis block (not included). From the
 * height where the first coinbase matured on, each block spends the coinbase of the block
 * that matured into two outputs, and from the next height on also spends an output of the
 * previous block's spend, so blocks carry signed spends of coinbase and of plain outputs.
 * With nPadBytes every transaction also carries an unspendable output of that many bytes
 * (at most about 149,000: a transaction's size limit), to make big blocks.
 *
 * Past the network's last proof-of-work height (250) the blocks are staked: each stakes
 * an output of a spend of the mined part, or once those are used up the coin-stake output
 * of an earlier staked block, its kernel found by the time search, its
 * coin-stake and the block signed with the test key paid; they carry no other
 * transaction but the zerocoin traffic below (nPadBytes pads only the mined part, and nExtraNonce must be 0 there:
 * std::invalid_argument otherwise). Those are built over the process-wide block index,
 * which must be empty and is emptied again afterwards (and the stake storage seam is
 * reset). From the zerocoin version-2 height (300) on every block carries the accumulator
 * checkpoint the chain state computes over the blocks before it.
 *
 * With fZerocoinTraffic the staked blocks also carry zerocoin transactions of the fixed
 * chain coins (test/zerocoinchaincoins.h): coin i minted at 300 + 3i from a plain output of
 * the mined part, coins 0, 1 and 4 spent privately at 322, 326 and 338 against the
 * checkpoint their parent carries, coins 2, 3 and 5 spent publicly at 351, 353 and 355.
 *
 * With vTipVariants (a staked tip only) the block at nLength also carries the first
 * variant's transactions after its own, and for each further variant a sibling of it
 * (same parent and stake, that variant's transactions instead) follows the tip in the
 * result, in variant order.
 */
std::vector<CBlock> BuildRegtestChain(int nLength, uint32_t nExtraNonce = 0, size_t nPadBytes = 0,
                                      bool fZerocoinTraffic = false,
                                      const std::vector<std::vector<CTransaction>>& vTipVariants = {});

/**
 * A private spend of chain coin nCoin for a block at nHeight (300 to 349) of the zerocoin
 * chain, proven against the checkpoint the block's parent carries and paying the spend's
 * value to a test key. With a denominationLabel other than the coin's (ZQ_ERROR: the
 * coin's own) the spend claims that denomination: the coin and the accumulator value are
 * the coin's own, relabelled, so every proof holds and only the accumulator checksum
 * still belongs to the coin's denomination.
 */
CTransaction ChainCoinPrivateSpend(size_t nCoin, int nHeight, ZerocoinDenomination denominationLabel = ZQ_ERROR);

/** What to put in front of record n of an import file: garbage bytes, or nothing. */
typedef std::function<std::vector<unsigned char>(size_t n)> ImportFileFiller;

/**
 * Writes the blocks as block-file records (the network's message start, the length as
 * 4 bytes little endian, the block) to strPath, in the order given, with filler's bytes
 * in front of each record; false when the file cannot be written.
 */
bool WriteImportFile(const std::string& strPath, const std::vector<CBlock>& vBlocks,
                     const ImportFileFiller& filler = nullptr);

#endif // ZELQUENT_TEST_REGTESTCHAINFILE_H
