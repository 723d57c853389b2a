#ifndef ZELQUENT_ZZELQ_ZEROCOINQUERIES_H
#define ZELQUENT_ZZELQ_ZEROCOINQUERIES_H

// What the zerocoin query commands read of the zerocoin chain state beyond the chain
// source (zerocoinchain.h): witnesses of minted coins and the contents of public spends.
// Start-up installs the chain state's answers (InstallZerocoinChainState,
// zerocoinchainstate.h); the default answers that the chain state is not available, so
// the commands fail with an error instead of answering on made-up data.

#include "zzelq/zerocoinchain.h"

#include <string>

class CTransaction;
class CTxIn;
class CTxOut;

namespace zerocoin
{
class Accumulator;
class AccumulatorWitness;
class PublicCoin;
} // namespace zerocoin

class CZerocoinQueries
{
public:
    virtual ~CZerocoinQueries() = default;

    /**
     * Builds from the chain the accumulator and the witness of the coin (the caller need
     * not hold cs_main; it is not held through the walk), counts the mints added to the
     * witness and checks it. False with the reason in strError, when there is one.
     */
    virtual bool GenerateAccumulatorWitness(const zerocoin::PublicCoin& coin, zerocoin::Accumulator& accumulator,
                                            zerocoin::AccumulatorWitness& witness, int& nMintsAdded,
                                            std::string& strError) = 0;

    /** The serial and denomination of the public spend in txin of tx, which spends prevout;
     *  false when it does not parse. */
    virtual bool ParsePublicCoinSpend(const CTxIn& txin, const CTransaction& tx, const CTxOut& prevout,
                                      CParsedCoinSpend& spend) = 0;
};

/** No zerocoin chain state: no witness ("zerocoin chain state is not available"), no
 *  public spend parses. */
class CDefaultZerocoinQueries : public CZerocoinQueries
{
public:
    bool GenerateAccumulatorWitness(const zerocoin::PublicCoin& coin, zerocoin::Accumulator& accumulator,
                                    zerocoin::AccumulatorWitness& witness, int& nMintsAdded,
                                    std::string& strError) override;
    bool ParsePublicCoinSpend(const CTxIn& txin, const CTransaction& tx, const CTxOut& prevout,
                              CParsedCoinSpend& spend) override;
};

/**
 * The installed queries (the default until something else is installed). Owner: start-up
 * installs the zerocoin chain state's once it exists (InstallSeams); tests install fakes.
 * The pointer is atomic; the object must outlive its installation; null reinstalls the
 * default.
 */
CZerocoinQueries& GetZerocoinQueries();
void SetZerocoinQueries(CZerocoinQueries* pQueries);

#endif // ZELQUENT_ZZELQ_ZEROCOINQUERIES_H
