#ifndef ZELQUENT_ZZELQ_STAKESPENDCHECKS_H
#define ZELQUENT_ZZELQ_STAKESPENDCHECKS_H

// What block acceptance asks the zerocoin chain state about the zerocoin spends that stake
// a proof-of-stake block (the serial of a spend itself comes from GetZerocoinSpendSerial
// in zzelq/zerocoinchecks.h). Start-up installs the zerocoin chain state's checks
// (InstallZerocoinChainState, zerocoinchainstate.h); the default checks refuse every such
// spend (logged), so no zerocoin-staked block is accepted on checks nobody made.

#include <cstdint>

class CBigNum;
class CBlockIndex;
class CTransaction;
class CTxIn;

class CStakeSpendChecks
{
public:
    virtual ~CStakeSpendChecks() = default;

    /** Whether the serial was spent in the active chain; nHeightTx the height of that spend. */
    virtual bool IsSerialInBlockchain(const CBigNum& bnSerial, int& nHeightTx) = 0;
    /**
     * The contextual checks of the spend that txin of tx carries, for the block of pindex
     * (ContextualCheckZerocoinSpend with a zero block hash); fCheckSerial adds the test
     * that the serial is not spent yet.
     */
    virtual bool ContextualCheckZerocoinSpend(const CTransaction& tx, const CTxIn& txin, const CBlockIndex* pindex,
                                              bool fCheckSerial) = 0;
    /** The accumulator checksum the spend that txin carries refers to; false when unreadable. */
    virtual bool GetSpendAccumulatorChecksum(const CTxIn& txin, uint32_t& nChecksum) = 0;
    /**
     * Verifies the spend that txin carries against an accumulator of the spend's
     * denomination holding bnAccumulatorValue, with the first (fFirstParams) or the second
     * zerocoin parameter set; fCheckSerialRange asks for the serial-range test.
     */
    virtual bool VerifySpend(const CTxIn& txin, const CBigNum& bnAccumulatorValue, bool fFirstParams,
                             bool fCheckSerialRange) = 0;
};

/**
 * The installed checks (the refusing default until something else is installed). Owner:
 * start-up installs the zerocoin chain state once it exists; tests install fakes. The
 * pointer is atomic; the object must outlive its installation. Null reinstalls the
 * default.
 */
CStakeSpendChecks& GetStakeSpendChecks();
void SetStakeSpendChecks(CStakeSpendChecks* pChecks);

#endif // ZELQUENT_ZZELQ_STAKESPENDCHECKS_H
