#ifndef ZELQUENT_ZZELQ_ZEROCOINLOOKUPS_H
#define ZELQUENT_ZZELQ_ZEROCOINLOOKUPS_H

// Zerocoin objects read out of transactions, the mints and spends of a block, and the
// lookups that place a coin or a serial on the active chain through the zerocoin database.
//
// Mint output script: OP_ZEROCOINMINT, a push of the value's length (0x02 len 0x00),
// OP_PUSHDATA1 len, then the coin value's byte vector; the reader takes every byte from
// offset 6 on. Private spend input script: OP_ZEROCOINSPEND, the length as a script
// number (0x02 and two little-endian bytes), then the serialized CoinSpend as raw bytes;
// the reader skips exactly four bytes. Its previous outpoint is null and its sequence the
// denomination's value.

#include <list>
#include <vector>

#include "chainlocks.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/coinspend.h"
#include "zerocoin/denominations.h"

class CValidationState;
class CZerocoinMint;
struct CMintMeta;

// The zerocoin chain state's own functions live in namespace zzelq: the seam headers of
// the layers below keep global forwarders under several of the same names.
namespace zzelq
{

/** Bytes in front of the coin value in a mint script, and of the spend in a spend script. */
static const size_t ZEROCOIN_MINT_PREFIX_SIZE = 6;
static const size_t ZEROCOIN_SPEND_PREFIX_SIZE = 4;

/** The script of a mint output holding the coin value, in the layout above. */
CScript ZerocoinMintScript(const CBigNum& bnValue);

/**
 * The public coin of a mint output, on the version-2 parameters. An output whose value is
 * not a denomination, or whose script is too short to hold a value, marks the state with
 * score 100 and returns false, the coin untouched. The value is not validated.
 */
bool TxOutToPublicCoin(const CTxOut& txout, zerocoin::PublicCoin& pubCoin, CValidationState& state);

/**
 * The coin spend a private spend input carries. The accumulator parameters follow the
 * tip (version 1 below the version-2 height), not the block holding the input. Throws on
 * a malformed spend (the stream's end-of-data failure among others), and
 * std::ios_base::failure for a script too short to hold one. The caller holds cs_main.
 */
zerocoin::CoinSpend TxInToZerocoinSpend(const CTxIn& txin) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The public coins of the block's mint outputs; with fFilter the built-in invalid
 *  outpoints are skipped. False at the first output that does not convert. */
bool BlockToPubcoinList(const CBlock& block, std::list<zerocoin::PublicCoin>& listPubcoins, bool fFilter);
/** The same walk, one mint record (height 0, output index -1, version 1) per coin. */
bool BlockToZerocoinMintList(const CBlock& block, std::list<CZerocoinMint>& vMints, bool fFilter);
/** The values of the block's mints of one denomination, unfiltered. */
bool BlockMintValuesForDenomination(const CBlock& block, ZerocoinDenomination denomination,
                                    std::vector<CBigNum>& vValues);
/** The denomination of every spend input (from its sequence); with fFilter private spends
 *  of built-in invalid serials are skipped. */
std::list<ZerocoinDenomination> BlockToSpendDenominationList(const CBlock& block, bool fFilter)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Whether the transaction lies in a block of the active chain, that block's height and
 * the transaction; the outs are untouched on false. A transaction only in the memory
 * pool, or in a block off the active chain, is not.
 */
bool IsTransactionInChain(const uint256& txid, int& nHeightTx, CTransaction& tx) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
bool IsTransactionInChain(const uint256& txid, int& nHeightTx) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Whether a mint record exists for the coin (by its hash or its value); txid its minter. */
bool IsPubcoinInBlockchain(const uint256& hashPubcoin, uint256& txid);
bool IsPubcoinInBlockchain(const CBigNum& bnValue, uint256& txid);
/** Whether a spend record exists, on the active chain or not. */
bool IsSerialKnown(const CBigNum& bnSerial);
/** Whether the serial's recorded spend lies on the active chain, with its height. */
bool IsSerialInBlockchain(const CBigNum& bnSerial, int& nHeightTx) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
bool IsSerialInBlockchain(const uint256& hashSerial, int& nHeightTx, uint256& txidSpend, CTransaction& tx)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
bool IsSerialInBlockchain(const uint256& hashSerial, int& nHeightTx, uint256& txidSpend)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Erases the serial's spend record. */
bool RemoveSerialFromDB(const CBigNum& bnSerial);
/** The active network's zerocoin start height. */
int ActiveZerocoinStartHeight();

/**
 * Checks the wallet's mint metadata against the chain and the zerocoin database:
 * vMintsToUpdate receives corrected copies of records whose chain data differ,
 * vMissingMints the records whose mint is not on the chain. Nothing is erased.
 */
void FindMints(std::vector<CMintMeta> vMintsToFind, std::vector<CMintMeta>& vMintsToUpdate,
               std::vector<CMintMeta>& vMissingMints) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ZEROCOINLOOKUPS_H
