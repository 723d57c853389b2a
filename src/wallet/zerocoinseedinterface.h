#ifndef ZELQUENT_WALLET_ZEROCOINSEEDINTERFACE_H
#define ZELQUENT_WALLET_ZEROCOINSEEDINTERFACE_H

// What the encrypted key store asks of the process wallet's deterministic zerocoin
// wallet before that wallet is built: take a master seed at unlock, forget it at lock,
// and fill its mint pool after a first seed.

#include "uint256.h"

#include <cstdint>

class CCryptoKeyStore;

class CZerocoinSeedInterface
{
public:
    virtual ~CZerocoinSeedInterface() {}
    /**
     * Takes the master seed: stores it through the key store (AddDeterministicSeed),
     * then with fResetCount writes the counter 0 ("dzc"). False when the store is
     * encrypted and locked or the seed cannot be stored.
     */
    virtual bool SetMasterSeed(CCryptoKeyStore& store, const uint256& seedMaster, bool fResetCount);
    /** Derives and stores mint-pool entries; both 0: the 20 counts after the last used. */
    virtual void GenerateMintPool(uint32_t nCountStart, uint32_t nCountEnd) = 0;
    /** Forgets the master seed (sets it to zero). */
    virtual void ClearSeed() = 0;
};

/**
 * The initial state, no zerocoin wallet: a seed is stored (so a later zerocoin wallet
 * finds it) but nothing is kept in memory, and there is no mint pool to fill.
 */
class CNoZerocoinWallet : public CZerocoinSeedInterface
{
public:
    void GenerateMintPool(uint32_t, uint32_t) override {}
    void ClearSeed() override {}
};

/**
 * The process wallet's zerocoin wallet. Owner: start-up installs it once the zerocoin
 * wallet is built; tests install fakes, and the tests between cases
 * restore the default. The object must outlive every caller.
 */
CZerocoinSeedInterface& GetZerocoinSeedInterface();
/** Installs an implementation; null restores the default. */
void SetZerocoinSeedInterface(CZerocoinSeedInterface* pzwallet);

#endif // ZELQUENT_WALLET_ZEROCOINSEEDINTERFACE_H
