#ifndef ZELQUENT_ZZELQ_ZEROCOINCHAIN_H
#define ZELQUENT_ZZELQ_ZEROCOINCHAIN_H

#include "amount.h"
#include "pubkey.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"
#include "zerocoin/serialnumber.h"

#include <cstdint>

class CBlockIndex;
class CTxIn;

/**
 * What proof of stake reads of the zerocoin chain state, which it reaches through this
 * seam; start-up installs the chain state's source (InstallZerocoinChainState,
 * zerocoinchainstate.h). The serial and denomination helpers come from the zerocoin
 * library itself.
 * The default source answers that no zerocoin data can be read, so a zerocoin stake is
 * refused everywhere (its spend never parses) rather than accepted on made-up data.
 */

/** The stake type of a zerocoin spend: the only type that may stake. */
static const uint8_t ZEROCOIN_SPEND_TYPE_STAKE = 1;

/** The fields of a parsed zerocoin spend that staking and block signatures read. */
struct CParsedCoinSpend {
    ZerocoinDenomination denomination = ZQ_ERROR;
    uint32_t nAccumulatorChecksum = 0;
    CBigNum bnSerial;
    /** The spender's public key: the key that signs a zerocoin-staked block. */
    CPubKey pubkey;
    uint8_t nSpendType = 0;
};

class CZerocoinChainSource
{
public:
    virtual ~CZerocoinChainSource() = default;

    /**
     * Parses the coin spend carried in the input's signature script after its first
     * 4 bytes, with the zerocoin parameters that apply at nHeight. False when the spend
     * cannot be read; spend data cut short may also throw the stream's read error.
     */
    virtual bool TxInToZerocoinSpend(const CTxIn& txin, int nHeight, CParsedCoinSpend& spend) const = 0;

    /**
     * The height of the first block at or above the zerocoin start height of the chain
     * that ends at pindexTip whose accumulator checkpoint holds the checksum for the
     * denomination; 0 when none is found; -1 when the chain state cannot be read. The
     * caller holds cs_main.
     */
    virtual int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination,
                                  const CBlockIndex* pindexTip) const = 0;

    /** The 32-bit checksum of the denomination cut out of an accumulator checkpoint;
     *  false when it cannot be computed. */
    virtual bool ParseChecksum(const uint256& nCheckpoint, ZerocoinDenomination denomination,
                               uint32_t& nChecksum) const = 0;
};

/** No zerocoin chain state: spends do not parse ("%s: zerocoin chain state not
 *  available"), no checksum has a height (-1) and no checksum can be cut out. */
class CDefaultZerocoinChainSource : public CZerocoinChainSource
{
public:
    bool TxInToZerocoinSpend(const CTxIn& txin, int nHeight, CParsedCoinSpend& spend) const override;
    int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination,
                          const CBlockIndex* pindexTip) const override;
    bool ParseChecksum(const uint256& nCheckpoint, ZerocoinDenomination denomination,
                       uint32_t& nChecksum) const override;
};

/**
 * The installed source (the default one until something else is installed). Owner:
 * start-up installs the zerocoin chain state once it exists; tests install fakes. The
 * pointer is atomic; the object must outlive its installation. Null reinstalls the
 * default.
 */
CZerocoinChainSource& GetZerocoinChainSource();
void SetZerocoinChainSource(CZerocoinChainSource* pSource);

/** The installed source's answers. */
bool TxInToZerocoinSpend(const CTxIn& txin, int nHeight, CParsedCoinSpend& spend);
int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination, const CBlockIndex* pindexTip);
bool ParseChecksum(const uint256& nCheckpoint, ZerocoinDenomination denomination, uint32_t& nChecksum);

#endif // ZELQUENT_ZZELQ_ZEROCOINCHAIN_H
