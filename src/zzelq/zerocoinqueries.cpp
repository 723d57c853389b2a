/*
 * Keeps the slot through which callers reach the installed zerocoin queries, backed by a default
 * object whose answers are all failures.
 */
#include "zzelq/zerocoinqueries.h"

#include "logging.h"
#include "seam.h"

namespace
{
// Must stay above the slot, which is constructed from it: namespace-scope objects of one source
// file are initialized in order of declaration.
CDefaultZerocoinQueries defaultZerocoinQueries;
CSeamSlot<CZerocoinQueries> zerocoinQueriesSlot(defaultZerocoinQueries);
} // namespace

bool CDefaultZerocoinQueries::GenerateAccumulatorWitness(const zerocoin::PublicCoin&, zerocoin::Accumulator&,
                                                         zerocoin::AccumulatorWitness&, int&, std::string& strError)
{
    strError = "zerocoin chain state is not available";
    return false;
}

bool CDefaultZerocoinQueries::ParsePublicCoinSpend(const CTxIn&, const CTransaction&, const CTxOut&,
                                                   CParsedCoinSpend&)
{
    return LogError("%s: zerocoin chain state not available", "ParsePublicCoinSpend");
}

CZerocoinQueries& GetZerocoinQueries()
{
    return zerocoinQueriesSlot.Get();
}

void SetZerocoinQueries(CZerocoinQueries* pQueries)
{
    zerocoinQueriesSlot.Set(pQueries);
}
