#ifndef ZELQUENT_ZEROCOINDB_H
#define ZELQUENT_ZEROCOINDB_H

// The persistent index of the zerocoin layer, in the directory "zerocoin" of the
// network's data directory.
//
// Records:
//   'm' + public-coin hash (33 bytes)  -> id of the minting transaction (32 bytes)
//   's' + serial hash (33 bytes)       -> id of the spending transaction (32 bytes)
//   '2' + checksum (5 bytes, uint32 LE)-> accumulator value: the big number's byte vector
//                                         with its compact-size length
// Both hashes are ZerocoinValueHash of the number (the double SHA-256 of its byte vector
// with its compact-size length).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "leveldbwrapper.h"
#include "uint256.h"
#include "zerocoin/bignum.h"

/** The key id of a mint (public coin value) or spend (serial number) record. */
uint256 ZerocoinValueHash(const CBigNum& bn);

// The zerocoin layer hands over its coins and spends by the numbers the records are
// keyed on: a mint by its public coin value, a spend by its coin serial number.
class CZerocoinDB : public CLevelDBWrapper
{
public:
    CZerocoinDB(size_t nCacheSize, bool fMemory = false, bool fWipe = false);

    /** One synchronous batch: (public coin value, minting txid) pairs; none: nothing written. */
    bool WriteCoinMintBatch(const std::vector<std::pair<CBigNum, uint256>>& mintInfo);
    bool ReadCoinMint(const uint256& hashPubcoin, uint256& txHash) const;
    bool ReadCoinMintByPubcoin(const CBigNum& bnPubcoin, uint256& txHash) const;
    bool EraseCoinMint(const CBigNum& bnPubcoin);

    /** One synchronous batch: (coin serial number, spending txid) pairs; none: nothing written. */
    bool WriteCoinSpendBatch(const std::vector<std::pair<CBigNum, uint256>>& spendInfo);
    bool ReadCoinSpend(const uint256& hashSerial, uint256& txHash) const;
    bool ReadCoinSpendBySerial(const CBigNum& bnSerial, uint256& txHash) const;
    bool EraseCoinSpend(const CBigNum& bnSerial);

    bool WriteAccumulatorValue(uint32_t nChecksum, const CBigNum& bnValue);
    /** Leaves bnValue unchanged when there is no readable record. */
    bool ReadAccumulatorValue(uint32_t nChecksum, CBigNum& bnValue) const;
    bool EraseAccumulatorValue(uint32_t nChecksum);

    /**
     * Erases every mint ("mints") or spend ("spends") record; false for any other name,
     * and false with nothing erased when the scan fails.
     */
    bool WipeCoins(const std::string& strType);
};

/**
 * The zerocoin database. Owner: start-up's chain-state load creates it (and creates it
 * anew when a failed load is retried) and shutdown deletes it after the last flush, both
 * under cs_main, so code that may run during start-up (RPC commands) tests it for null
 * under that lock. Once the load is done the pointer is constant until shutdown and calls
 * rely on LevelDB's own thread safety.
 */
extern CZerocoinDB* zerocoinDB;

#endif // ZELQUENT_ZEROCOINDB_H
