#ifndef ZELQUENT_ZZELQ_ZEROCOINCHECKS_H
#define ZELQUENT_ZZELQ_ZEROCOINCHECKS_H

// The zerocoin chain-state checks that transaction checks and memory-pool acceptance
// call. Start-up installs the chain state's checks (InstallZerocoinChainState,
// zerocoinchainstate.h); the default implementation refuses every zerocoin mint and spend
// (logged), so nothing unverified enters a block or the pool.

class CBigNum;
class CBlockIndex;
class CTransaction;
class CTxIn;
class CTxOut;
class CValidationState;

/** What checking one zerocoin spend input against the chain found. */
enum class ZerocoinSpendInputCheck {
    VALID,
    // The spend could not be read from the input; the state says why.
    UNPARSABLE,
    // The spend was read but is not valid against the chain (serial spent, accumulator,
    // version rules); logged, state untouched.
    REFUSED,
};

/** What checking one zerocoin mint output against the chain found. */
enum class ZerocoinMintOutputCheck {
    VALID,
    // The output does not hold a public coin; the state was marked.
    NOT_A_COIN,
    // The coin is refused at this height (mints disabled, already accumulated); logged.
    REFUSED,
};

class CZerocoinChecks
{
public:
    virtual ~CZerocoinChecks() {}

    // Context-free: the output holds a valid public coin. On failure the state is marked
    // with score 100, code 0 and no reason.
    virtual bool CheckZerocoinMint(const CTransaction& tx, const CTxOut& txout, CValidationState& state) = 0;
    // Context-free checks of a transaction's zerocoin spends; fVerifySpends asks for the
    // accumulator (private spends) check, fSerialExempt tolerates out-of-range serials.
    // On failure as above.
    virtual bool CheckZerocoinSpend(const CTransaction& tx, bool fVerifySpends, CValidationState& state,
                                    bool fSerialExempt) = 0;
    // The public-spend activation rule at nHeight; logs a refusal.
    virtual bool CheckPublicCoinSpendEnforced(int nHeight, bool fPublicSpend) = 0;
    // Reads the spend that txin carries (a public or a private one) and checks it
    // against the chain at pindex (the tip for a loose transaction).
    virtual ZerocoinSpendInputCheck CheckZerocoinSpendInput(const CTransaction& tx, const CTxIn& txin,
                                                            CValidationState& state, const CBlockIndex* pindex) = 0;
    // Reads the public coin of a mint output and checks it against the chain at pindex.
    //
    // Both chain checks: while fVerifyingBlocks is raised, a spend or mint that the
    // zerocoin database records for a transaction at or above pindex's height does not
    // count against it. Verification keeps the records of the blocks it disconnects and
    // connects again, so those are the block's own.
    virtual ZerocoinMintOutputCheck CheckZerocoinMintOutput(const CTransaction& tx, const CTxOut& txout,
                                                            CValidationState& state, const CBlockIndex* pindex) = 0;
    // The serial number of the spend txin carries: a public spend is parsed (with the
    // version-2 parameters, as ParseZerocoinPublicSpend does), a private one read from
    // the input (TxInToZerocoinSpend). False when the spend cannot be read; the state
    // then says why.
    virtual bool GetZerocoinSpendSerial(const CTransaction& tx, const CTxIn& txin, CValidationState& state,
                                        CBigNum& bnSerial) = 0;
};

/**
 * The installed checks: the refusing default until start-up (or a test) installs
 * another. The setter takes no ownership; null restores the default. Set before other
 * threads run.
 */
CZerocoinChecks& GetZerocoinChecks();
void SetZerocoinChecks(CZerocoinChecks* pChecks);

// Forwarders to the installed checks, under the names the callers use.
bool CheckZerocoinMint(const CTransaction& tx, const CTxOut& txout, CValidationState& state);
bool CheckZerocoinSpend(const CTransaction& tx, bool fVerifySpends, CValidationState& state, bool fSerialExempt);
bool CheckPublicCoinSpendEnforced(int nHeight, bool fPublicSpend);
bool GetZerocoinSpendSerial(const CTransaction& tx, const CTxIn& txin, CValidationState& state, CBigNum& bnSerial);

#endif // ZELQUENT_ZZELQ_ZEROCOINCHECKS_H
