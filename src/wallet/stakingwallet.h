#ifndef ZELQUENT_WALLET_STAKINGWALLET_H
#define ZELQUENT_WALLET_STAKINGWALLET_H

#include "amount.h"
#include "key.h"
#include "pubkey.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

#include <cstdint>
#include <string>

class CBlockIndex;
class CKeyStore;
class CTxIn;
class CTxOut;
struct CMutableTransaction;

/**
 * What a stake input asks of the wallet that stakes it: the staking keys, the stake split
 * threshold and, for a zerocoin stake, the wallet's mints. The wallet (CWallet) implements
 * it. In this base class the zerocoin operations fail closed ("%s: zerocoin wallet not
 * available"): a staking wallet without a zerocoin part has no mint to stake, spend or
 * store.
 *
 * Mints are named by their stake hash (the hash of the serial, as a zerocoin stake input
 * carries it); a mint made for a coin-stake output is named by the id its creator returns.
 */
class CStakingWallet
{
public:
    virtual ~CStakingWallet() = default;

    /** The private key held under the id; false when the wallet has none. Takes the
     *  key store's own lock. */
    virtual bool GetKey(const CKeyID& keyID, CKey& keyOut) const = 0;

    /** The stake split threshold in whole coins (2000 unless set). */
    virtual int64_t GetStakeSplitThreshold() const = 0;

    /** The key store the coin-stake and the staked block are signed with. */
    virtual const CKeyStore& GetStakingKeyStore() const = 0;

    /** Whether anything could stake now: an old enough output above the reserve balance
     *  or a mature version-2 mint. Takes cs_main, then the wallet's lock. */
    virtual bool MintableCoins() = 0;

    /**
     * Searches the stakable outputs for a kernel meeting nBits and builds the signed
     * coin-stake into txNew, its time (the block's) into nTxNewTime. False, with the
     * reason logged, when nothing stakes now; it never sleeps for an empty selection,
     * so the caller decides how long to wait. nSearchInterval is not read. Takes cs_main,
     * then the wallet's lock, for the selection and again for the search and the signing
     * (on regtest it waits 1 s between the two, unlocked, when the tip is under a minute old).
     */
    virtual bool CreateCoinStake(const CKeyStore& keystore, unsigned int nBits, int64_t nSearchInterval,
                                 CMutableTransaction& txNew, unsigned int& nTxNewTime) = 0;

    /** The serial number of the wallet's mint with that stake hash; false for none. */
    virtual bool GetMintSerialFromStakeHash(const uint256& hashStake, CBigNum& bnSerial) const;

    /**
     * Builds a spend of the mint with that stake hash into txIn (previous outpoint,
     * signature script and sequence) against hashTxOut, the coin-stake built so far. With
     * fPublicSpend a public coin spend (nSpendType and pindexCheckpoint unused), else a
     * zero-knowledge spend of that type against the checkpoint. On failure strStatus says
     * why.
     */
    virtual bool MintToTxIn(const uint256& hashStake, const uint256& hashTxOut, CTxIn& txIn,
                            std::string& strStatus, uint8_t nSpendType, const CBlockIndex* pindexCheckpoint,
                            bool fPublicSpend);

    /** A new mint output of the denomination; hashMint names its record for RecordNewMint. */
    virtual bool CreateZerocoinOutput(ZerocoinDenomination denomination, CTxOut& out, uint256& hashMint);

    /** Adds the record of a mint made by CreateZerocoinOutput to the mint tracker. */
    virtual bool RecordNewMint(const uint256& hashMint);

    /** The pubcoin hash of the tracked mint with that stake hash; false for none. */
    virtual bool GetPubcoinHashFromStakeHash(const uint256& hashStake, uint256& hashPubcoin) const;

    /** Marks the tracked mint used, with txid as its pending spend. */
    virtual bool SetPubcoinUsed(const uint256& hashPubcoin, const uint256& txid);

    /** The key of the wallet's version-2 mint with that serial: the key a zerocoin-staked
     *  block is signed with. False when the wallet has none. */
    virtual bool GetZerocoinKey(const CBigNum& bnSerial, CKey& key) const;
};

#endif // ZELQUENT_WALLET_STAKINGWALLET_H
