#ifndef ZELQUENT_ZZELQ_ACCUMULATORS_H
#define ZELQUENT_ZZELQ_ACCUMULATORS_H

// What the layers below the zerocoin chain state use of its accumulator bookkeeping, until
// that subsystem is built: the operations, a default that answers as a chain state that
// has computed and stored no accumulator, and the installed instance.

#include "uint256.h"
#include "zerocoin/bignum.h"

#include "zzelq/accumulatormap.h"

class CBlock;
class CBlockIndex;

/** What the check of a block's accumulator checkpoint found. */
enum class AccumulatorCheckpointCheck {
    VALID,
    // The block carries a checkpoint other than the one its height requires.
    MISMATCH,
    // The checkpoint could not be computed here (a value missing, a block unreadable, a
    // shutdown): no verdict on the block.
    UNAVAILABLE,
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
     * Whether the block's accumulator checkpoint is the one its height requires: valid
     * below the zerocoin version-2 height and while blocks are being verified; between
     * multiples of 10 it repeats the predecessor's; at a multiple of 10 it is computed
     * into mapAccumulators and must match. A refusal is logged with the reason.
     */
    virtual AccumulatorCheckpointCheck ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                                                     AccumulatorMap& mapAccumulators) = 0;
    /** The accumulator value stored under the checksum; false when there is none. */
    virtual bool ReadStoredAccumulatorValue(uint32_t nChecksum, CBigNum& bnValue) = 0;
    /** Stores, per denomination, the checksum of the map's value with that value; an
     *  empty map stores nothing. */
    virtual bool StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators) = 0;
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
    virtual bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, AccumulatorMap& mapAccumulators);
};

/**
 * No accumulator has been computed or stored: nothing loads or reads; a checkpoint is accepted
 * only where no computation is needed (below the version-2 height, or while verifying),
 * anything else is refused ("zerocoin chain state is not available"); an empty map
 * stores nothing; there is no checksum record to erase.
 */
class CDefaultAccumulatorService : public CAccumulatorService
{
public:
    bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) override;
    AccumulatorCheckpointCheck ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                                             AccumulatorMap& mapAccumulators) override;
    bool ReadStoredAccumulatorValue(uint32_t nChecksum, CBigNum& bnValue) override;
    bool StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators) override;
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
AccumulatorCheckpointCheck ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                                         AccumulatorMap& mapAccumulators);
bool ReadStoredAccumulatorValue(uint32_t nChecksum, CBigNum& bnValue);
bool StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators);
bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev);
bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, AccumulatorMap& mapAccumulators);

#endif // ZELQUENT_ZZELQ_ACCUMULATORS_H
