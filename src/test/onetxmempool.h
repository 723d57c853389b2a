/*
 * Answers a lookup only for the hash of tx, which the test fills in directly; on any other hash
 * txOut stays as it was.
 */
#ifndef ZELQUENT_TEST_ONETXMEMPOOL_H
#define ZELQUENT_TEST_ONETXMEMPOOL_H

#include "blockrecords.h"
#include "primitives/transaction.h"
#include "uint256.h"

/** A memory pool of one transaction, for SetMempoolTxSource. */
class OneTxMempool : public CMempoolTxSource
{
public:
    CTransaction tx;
    bool Lookup(const uint256& hash, CTransaction& txOut) const override
    {
        if (hash != tx.GetHash())
            return false;
        txOut = tx;
        return true;
    }
};

#endif // ZELQUENT_TEST_ONETXMEMPOOL_H
