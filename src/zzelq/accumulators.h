#ifndef ZELQUENT_ZZELQ_ACCUMULATORS_H
#define ZELQUENT_ZZELQ_ACCUMULATORS_H

// What the layers below the zerocoin chain state use of its accumulator bookkeeping, until
// that subsystem is built: the operation, a default that fails closed, and the installed
// instance.

#include "uint256.h"

class CAccumulatorService
{
public:
    virtual ~CAccumulatorService() {}
    /**
     * Loads the accumulator value of every denomination of the checkpoint from the
     * zerocoin database into memory; false at the first value missing.
     */
    virtual bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) = 0;
};

/** Nothing to load into: every checkpoint is reported as not loaded. */
class CDefaultAccumulatorService : public CAccumulatorService
{
public:
    bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) override;
};

/**
 * The installed service. Owner: start-up installs the zerocoin chain state's once it is
 * built (tests install fakes), before other threads run; the default until then.
 */
CAccumulatorService& GetAccumulatorService();
/** Installs service (not owned); null restores the default. */
void SetAccumulatorService(CAccumulatorService* service);

bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint);

#endif // ZELQUENT_ZZELQ_ACCUMULATORS_H
