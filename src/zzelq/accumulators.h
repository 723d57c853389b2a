#ifndef ZELQUENT_ZZELQ_ACCUMULATORS_H
#define ZELQUENT_ZZELQ_ACCUMULATORS_H

// What the layers below the zerocoin chain state use of its accumulator bookkeeping, until
// that subsystem is built: the operations, a default that answers as a chain state that
// has computed and stored no accumulator, and the installed instance.

#include <map>

#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

class CBlock;
class CBlockIndex;

/**
 * The accumulators of one block's checkpoint, by denomination: filled when the block's
 * checkpoint is computed, written by StoreAccumulatorChecksums once the block is
 * connected. Empty when the block needed no computation.
 */
struct CAccumulatorMap {
    std::map<ZerocoinDenomination, CBigNum> mapValues;
};

class CAccumulatorService
{
public:
    virtual ~CAccumulatorService() {}
    /**
     * Loads the accumulator value of every denomination of the checkpoint from the
     * zerocoin database into memory; false at the first value missing.
     */
    virtual bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) = 0;
    /**
     * Whether the block's accumulator checkpoint is the one its height requires: true
     * below the zerocoin version-2 height and while blocks are being verified; between
     * multiples of 10 it repeats the predecessor's; at a multiple of 10 it is computed
     * into mapAccumulators and must match. False is logged with the reason.
     */
    virtual bool ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                               CAccumulatorMap& mapAccumulators) = 0;
    /** Stores, per denomination, the checksum of the map's value with that value. */
    virtual bool StoreAccumulatorChecksums(const CAccumulatorMap& mapAccumulators) = 0;
    /** Forgets the accumulator values (database record and cached value) of the
     *  denominations whose checksums differ between the two checkpoints; false when an
     *  erase fails. */
    virtual bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev) = 0;
    /**
     * The accumulator checkpoint a new block at nHeight carries, its accumulators in
     * mapAccumulators. This base class has computed no accumulator and answers false
     * ("%s: zerocoin chain state is not available"), for every implementation that does
     * not compute one.
     */
    virtual bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, CAccumulatorMap& mapAccumulators);
};

/**
 * No accumulator has been computed or stored: nothing loads; a checkpoint is accepted
 * only where no computation is needed (below the version-2 height, or while verifying),
 * anything else is refused ("zerocoin chain state is not available"); an empty map
 * stores nothing; there is no checksum record to erase.
 */
class CDefaultAccumulatorService : public CAccumulatorService
{
public:
    bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) override;
    bool ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                       CAccumulatorMap& mapAccumulators) override;
    bool StoreAccumulatorChecksums(const CAccumulatorMap& mapAccumulators) override;
    bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev) override;
};

/**
 * The installed service. Owner: start-up installs the zerocoin chain state's once it is
 * built (tests install fakes), before other threads run; the default until then.
 */
CAccumulatorService& GetAccumulatorService();
/** Installs service (not owned); null restores the default. */
void SetAccumulatorService(CAccumulatorService* service);

bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint);
bool ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex, CAccumulatorMap& mapAccumulators);
bool StoreAccumulatorChecksums(const CAccumulatorMap& mapAccumulators);
bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev);
bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, CAccumulatorMap& mapAccumulators);

#endif // ZELQUENT_ZZELQ_ACCUMULATORS_H
