#ifndef ZELQUENT_ZZELQ_ZEROCOINBLOCKSTATE_H
#define ZELQUENT_ZZELQ_ZEROCOINBLOCKSTATE_H

// What connecting and disconnecting blocks keep in the zerocoin chain state besides its
// checks (zerocoinchecks.h) and accumulators (accumulators.h): the coin value that keys
// a mint's record, whether a transaction is on the active chain, the per-denomination
// supply of each entry, and the recounts. Start-up installs the zerocoin chain state
// (InstallZerocoinChainState, zerocoinchainstate.h); the default state is one that holds
// no zerocoin: blocks without zerocoin transactions are handled as the chain state
// handles them, anything zerocoin is refused (logged "zerocoin chain state is not
// available").

class CBigNum;
class CBlock;
class CBlockIndex;
class CTxOut;
class CValidationState;
class uint256;

class CZerocoinBlockState
{
public:
    virtual ~CZerocoinBlockState() {}

    /**
     * The public coin value of a mint output (TxOutToPublicCoin): the key of its record.
     * On failure the state is marked with score 100, code 0 and no reason.
     */
    virtual bool GetZerocoinMintValue(const CTxOut& txout, CValidationState& state, CBigNum& bnValue) = 0;
    /**
     * Whether the transaction lies in a block of the active chain, with that block's
     * height. The caller holds cs_main.
     */
    virtual bool IsTransactionInChain(const uint256& txid, int& nHeightTx) = 0;
    /**
     * Sets the entry's minted denominations and per-denomination supply from its
     * predecessor's supply, the block's mints and its spends; unless fJustCheck, tells
     * the wallet about its own mints in the block. False (logged) when a count would go
     * below zero.
     */
    virtual bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool fJustCheck) = 0;
    /** Recount the minted and spent zerocoins of the stored entries. */
    virtual void RecalculateZZELQMinted() = 0;
    virtual void RecalculateZZELQSpent() = 0;
    /** Records the block's spends whose serials are out of range; throws
     *  std::runtime_error ("Failed to parse public spend") for a spend it cannot parse. */
    virtual void RecordInvalidZerocoinSpends(const CBlock& block) = 0;
};

/**
 * The installed state: the default until start-up (or a test) installs another. The
 * setter takes no ownership; null restores the default. Set before other threads run.
 */
CZerocoinBlockState& GetZerocoinBlockState();
void SetZerocoinBlockState(CZerocoinBlockState* pState);

// Forwarders to the installed state, under the names the callers use.
bool GetZerocoinMintValue(const CTxOut& txout, CValidationState& state, CBigNum& bnValue);
bool IsTransactionInChain(const uint256& txid, int& nHeightTx);
bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool fJustCheck);
void RecalculateZZELQMinted();
void RecalculateZZELQSpent();
void RecordInvalidZerocoinSpends(const CBlock& block);

#endif // ZELQUENT_ZZELQ_ZEROCOINBLOCKSTATE_H
