/*
 * Connects the zerocoin code of namespace zzelq to the seams that lower layers call. Seven
 * stateless objects, one per seam, adapt the calls: many take cs_main first, build library types
 * such as CoinSpend or PublicCoin from raw inputs and outputs, and pass the work on.
 * ReadSpendInput and CatchParseErrors do the shared parsing for the transaction checks and the
 * stake checks, turning parse exceptions into a marked state. InstallZerocoinChainState puts the
 * objects in their slots and RemoveZerocoinChainState restores the defaults; the slots take no
 * ownership, so the objects have static storage.
 */
#include "zzelq/zerocoinchainstate.h"

#include <exception>
#include <memory>
#include <new>

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "lightclientservice.h"
#include "logging.h"
#include "validationstate.h"
#include "zerocoin/accumulator.h"
#include "zerocoindb.h"
#include "zzelq/accumulatorcheckpoints.h"
#include "zzelq/accumulators.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/accumulatorwitnesses.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/lightclientrequests.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/stakespendchecks.h"
#include "zzelq/zerocoinblockstate.h"
#include "zzelq/zerocoinchain.h"
#include "zzelq/zerocoinchecks.h"
#include "zzelq/zerocoinqueries.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"
#include "zzelq/zerocoinreindex.h"
#include "zzelq/zerocoinrules.h"
#include "zzelq/zerocoinstartup.h"
#include "zzelq/zerocoinsupply.h"

namespace zzelq
{

namespace
{

// The default checks in zerocoinchecks.cpp give the same reason for a spend they cannot read, so
// changing it here alone would make the two differ.
const char* const INVALID_ZZELQ = "bad-txns-invalid-zzelq";

/**
 * Runs fn, which parses spend data from a peer; a parse error (a stream, serial or
 * big-number failure) marks the state with score 100 and the reason
 * "bad-txns-invalid-zzelq" and gives false. Running out of memory is not the peer's
 * doing and propagates. Every caller's fn reads the chain.
 */
template <typename Fn>
bool CatchParseErrors(const char* pszFunc, CValidationState& state, Fn fn) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    try {
        // A false that fn returns itself passes through unchanged. Only exceptions are marked
        // here, so fn has to mark the state for its own refusals.
        return fn();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler has to stay ahead of the
        // general one, which would otherwise charge the peer with score 100.
        throw;
    } catch (const zerocoin::InvalidSerialException& e) {
        // This exception carries its text in a message member, which is why it has a handler apart
        // from the one that calls what().
        return state.DoS(100, LogError("%s: invalid zerocoin spend: %s", pszFunc, e.message), REJECT_INVALID,
                         INVALID_ZZELQ);
    } catch (const std::exception& e) {
        return state.DoS(100, LogError("%s: invalid zerocoin spend: %s", pszFunc, e.what()), REJECT_INVALID,
                         INVALID_ZZELQ);
    }
}

/** The coin spend of a private or public spend input (a public one keeps its own
 *  signature hash); null with the state marked when it cannot be read. */
std::unique_ptr<zerocoin::CoinSpend> ReadSpendInput(const CTransaction& tx, const CTxIn& txin,
                                                    CValidationState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // Stays null unless a parse succeeds, so the pointer alone tells the outcome and the result of
    // CatchParseErrors can be dropped.
    std::unique_ptr<zerocoin::CoinSpend> spend;
    // The lambda repeats the lock annotation because Clang's thread safety analysis checks a
    // lambda's body separately from the function around it.
    CatchParseErrors("ReadSpendInput", state, [&]() EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
        if (txin.IsZerocoinPublicSpend()) {
            auto publicSpend = std::make_unique<PublicCoinSpend>(Params().GetZerocoinParams(false));
            if (!ParseZerocoinPublicSpend(txin, tx, state, *publicSpend))
                return false;
            // Ownership moves only after the parse has succeeded; a half-filled public spend is
            // destroyed with publicSpend when the lambda returns false or throws. The object stays
            // a PublicCoinSpend behind the base pointer, so its own overrides remain in effect.
            spend = std::move(publicSpend);
            return true;
        }
        spend = std::make_unique<zerocoin::CoinSpend>(TxInToZerocoinSpend(txin));
        return true;
    });
    return spend;
}

// Judges mints and spends for transaction and block checking. Where a member has the same name as
// the zzelq function it calls, the zzelq:: qualifier is required, since plain lookup would stop at
// the member.
class CChecks : public CZerocoinChecks
{
public:
    bool CheckZerocoinMint(const CTransaction&, const CTxOut& txout, CValidationState& state) override
    {
        return zzelq::CheckZerocoinMint(txout, state);
    }
    bool CheckZerocoinSpend(const CTransaction& tx, bool fVerifySpends, CValidationState& state,
                            bool fSerialExempt) override
    {
        LOCK(cs_main);
        // Both outcomes reach the caller as false: a refusal by the check itself, and a parse
        // error that CatchParseErrors has marked.
        return CatchParseErrors("CheckZerocoinSpend", state, [&]() EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
            return zzelq::CheckZerocoinSpend(tx, fVerifySpends, state, fSerialExempt);
        });
    }
    bool CheckPublicCoinSpendEnforced(int nHeight, bool fPublicSpend) override
    {
        return zzelq::CheckPublicCoinSpendEnforced(nHeight, fPublicSpend);
    }
    ZerocoinSpendInputCheck CheckZerocoinSpendInput(const CTransaction& tx, const CTxIn& txin,
                                                    CValidationState& state, const CBlockIndex* pindex) override
    {
        LOCK(cs_main);
        const std::unique_ptr<zerocoin::CoinSpend> spend = ReadSpendInput(tx, txin, state);
        // ReadSpendInput has already marked the state here, so the caller gets both the reason and
        // the result code.
        if (!spend)
            return ZerocoinSpendInputCheck::UNPARSABLE;
        // The contextual check is not given the state, so REFUSED arrives without a mark for that
        // refusal. The separate code lets the caller tell it from a spend that could not be read.
        if (!ContextualCheckZerocoinSpend(tx, *spend, pindex))
            return ZerocoinSpendInputCheck::REFUSED;
        return ZerocoinSpendInputCheck::VALID;
    }
    ZerocoinMintOutputCheck CheckZerocoinMintOutput(const CTransaction& tx, const CTxOut& txout,
                                                    CValidationState& state, const CBlockIndex* pindex) override
    {
        LOCK(cs_main);
        // False selects the second zerocoin parameter set, the same one GetZerocoinMintValue uses,
        // so both read a mint output alike.
        zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(false));
        if (!TxOutToPublicCoin(txout, pubCoin, state))
            return ZerocoinMintOutputCheck::NOT_A_COIN;
        // As with spends, the state is not passed on, so the caller learns of this refusal from
        // the code alone.
        if (!ContextualCheckZerocoinMint(tx, pubCoin, pindex))
            return ZerocoinMintOutputCheck::REFUSED;
        return ZerocoinMintOutputCheck::VALID;
    }
    bool GetZerocoinSpendSerial(const CTransaction& tx, const CTxIn& txin, CValidationState& state,
                                CBigNum& bnSerial) override
    {
        LOCK(cs_main);
        const std::unique_ptr<zerocoin::CoinSpend> spend = ReadSpendInput(tx, txin, state);
        if (!spend)
            return false;
        // Written only after a successful read; on false the caller's bnSerial is unchanged.
        bnSerial = spend->GetSerial();
        return true;
    }
};

class CBlockState : public CZerocoinBlockState
{
public:
    bool GetZerocoinMintValue(const CTxOut& txout, CValidationState& state, CBigNum& bnValue) override
    {
        // No lock is taken here: the value comes from the output and the chain parameters, not
        // from the block index.
        zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(false));
        if (!TxOutToPublicCoin(txout, pubCoin, state))
            return false;
        bnValue = pubCoin.GetValue();
        return true;
    }
    bool IsTransactionInChain(const uint256& txid, int& nHeightTx) override
    {
        LOCK(cs_main);
        // Without the qualifier this call would find the member itself and recurse without end.
        // The interface asks callers to hold cs_main already, so the lock above must be one that a
        // thread can take again.
        return zzelq::IsTransactionInChain(txid, nHeightTx);
    }
    bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool fJustCheck) override
    {
        LOCK(cs_main);
        return zzelq::UpdateZZELQSupply(block, pindex, fJustCheck);
    }
    void RecalculateZZELQMinted() override
    {
        LOCK(cs_main);
        zzelq::RecalculateZZELQMinted();
    }
    void RecalculateZZELQSpent() override
    {
        LOCK(cs_main);
        zzelq::RecalculateZZELQSpent();
    }
    void RecordInvalidZerocoinSpends(const CBlock& block) override
    {
        LOCK(cs_main);
        zzelq::RecordInvalidZerocoinSpends(block);
    }
};

// Adapts the accumulator service. Members that go through zzelq code for loading, validating,
// calculating or storing take cs_main, while the direct database read does not.
class CAccumulators : public CAccumulatorService
{
public:
    bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) override
    {
        LOCK(cs_main);
        return zzelq::LoadAccumulatorValuesFromDB(nCheckpoint);
    }
    AccumulatorCheckpointCheck ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                                             AccumulatorMap& mapAccumulators) override
    {
        LOCK(cs_main);
        return zzelq::ValidateAccumulatorCheckpoint(block, pindex, mapAccumulators);
    }
    bool ReadStoredAccumulatorValue(uint32_t nChecksum, CBigNum& bnValue) override
    {
        // The null test comes first because the database pointer may not be set; the answer is
        // then false, as for a value that could not be read.
        return zerocoinDB != nullptr && zerocoinDB->ReadAccumulatorValue(nChecksum, bnValue);
    }
    bool StoreAccumulatorChecksums(const AccumulatorMap& mapAccumulators) override
    {
        LOCK(cs_main);
        zzelq::StoreAccumulatorChecksums(mapAccumulators);
        // The interface wants a bool, but no result is taken from the call above; true means that
        // it returned without throwing.
        return true;
    }
    bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev) override
    {
        return zzelq::ForgetChangedAccumulatorValues(nCheckpoint, nCheckpointPrev);
    }
    bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, AccumulatorMap& mapAccumulators) override
    {
        LOCK(cs_main);
        return zzelq::CalculateAccumulatorCheckpoint(nHeight, nCheckpoint, mapAccumulators);
    }
};

// Answers the reads of proof of stake. The other spend readers here go through the one-argument
// TxInToZerocoinSpend, while this one is told the height and picks the parameters from it.
class CChainSource : public CZerocoinChainSource
{
public:
    bool TxInToZerocoinSpend(const CTxIn& txin, int nHeight, CParsedCoinSpend& parsed) const override
    {
        // Guards the iterator arithmetic below, which would otherwise start past the end of the
        // script. With the 4-byte prefix, a 3-byte script is refused here, while a 4-byte script
        // passes and leaves an empty stream for the CoinSpend constructor to read.
        if (txin.scriptSig.size() < ZEROCOIN_SPEND_PREFIX_SIZE)
            return LogError("%s: zerocoin spend script too short", "TxInToZerocoinSpend");
        const std::vector<char> vchSpend(txin.scriptSig.begin() + ZEROCOIN_SPEND_PREFIX_SIZE, txin.scriptSig.end());
        CDataStream ss(vchSpend, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        const CChainParams& params = Params();
        // The first argument is the first parameter set at any height; the second depends on
        // nHeight. With ZerocoinV2Height() at 500, height 499 gets the first set again and height
        // 500 gets the second. Errors thrown while reading the stream are not caught here, so
        // callers must expect them.
        const zerocoin::CoinSpend spend(params.GetZerocoinParams(true),
                                        params.GetZerocoinParams(nHeight < params.ZerocoinV2Height()), ss);
        // The fields are copied once the whole spend has been read, so an exception above leaves
        // parsed untouched.
        parsed.denomination = spend.GetDenomination();
        parsed.nAccumulatorChecksum = spend.GetAccumulatorChecksum();
        parsed.bnSerial = spend.GetSerial();
        parsed.pubkey = spend.GetPubKey();
        // Narrowed to a byte so that callers can compare it with ZEROCOIN_SPEND_TYPE_STAKE without
        // the library's enum.
        parsed.nSpendType = static_cast<uint8_t>(spend.GetSpendType());
        return true;
    }
    int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination,
                          const CBlockIndex* pindexTip) const override
    {
        LOCK(cs_main);
        return zzelq::GetChecksumHeight(nChecksum, denomination, pindexTip);
    }
    bool ParseChecksum(const uint256& nCheckpoint, ZerocoinDenomination denomination,
                       uint32_t& nChecksum) const override
    {
        // The leading :: selects the global two-argument ParseChecksum, which returns the
        // checksum; the member of that name would hide it. It reports no failure, hence the fixed
        // true.
        nChecksum = ::ParseChecksum(nCheckpoint, denomination);
        return true;
    }
};

// Answers block acceptance about spends that stake a block. The interface passes no validation
// state, so the members use a local one for the shared helpers and drop it; the caller sees true
// or false, and parse errors go to the log.
class CStakeChecks : public CStakeSpendChecks
{
public:
    bool IsSerialInBlockchain(const CBigNum& bnSerial, int& nHeightTx) override
    {
        LOCK(cs_main);
        return zerocoinDB != nullptr && zzelq::IsSerialInBlockchain(bnSerial, nHeightTx);
    }
    bool ContextualCheckZerocoinSpend(const CTransaction& tx, const CTxIn& txin, const CBlockIndex* pindex,
                                      bool fCheckSerial) override
    {
        LOCK(cs_main);
        CValidationState state;
        const std::unique_ptr<zerocoin::CoinSpend> spend = ReadSpendInput(tx, txin, state);
        if (!spend)
            return false;
        // Both branches run the contextual checks on the same parsed spend and differ in whether
        // an already spent serial refuses it. The qualifier is needed on the first because this
        // class has a member of that name.
        return fCheckSerial ? zzelq::ContextualCheckZerocoinSpend(tx, *spend, pindex)
                            : ContextualCheckZerocoinSpendNoSerialCheck(tx, *spend, pindex);
    }
    bool GetSpendAccumulatorChecksum(const CTxIn& txin, uint32_t& nChecksum) override
    {
        LOCK(cs_main);
        CValidationState state;
        return CatchParseErrors("GetSpendAccumulatorChecksum", state, [&]() EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
            // If reading the spend throws, the assignment does not happen and nChecksum keeps the
            // caller's value.
            nChecksum = TxInToZerocoinSpend(txin).GetAccumulatorChecksum();
            return true;
        });
    }
    bool VerifySpend(const CTxIn& txin, const CBigNum& bnAccumulatorValue, bool fFirstParams,
                     bool fCheckSerialRange) override
    {
        LOCK(cs_main);
        CValidationState state;
        // Wraps the verification as well as the parse, so an exception from the accumulator or
        // from Verify also ends as a logged false.
        return CatchParseErrors("VerifySpend", state, [&]() EXCLUSIVE_LOCKS_REQUIRED(cs_main) {
            const zerocoin::CoinSpend spend = TxInToZerocoinSpend(txin);
            // The denomination is taken from the spend itself, so the caller supplies just the
            // value and the parameter set. The value must therefore belong to that denomination,
            // or the proof is checked against the wrong accumulator.
            const zerocoin::Accumulator accumulator(Params().GetZerocoinParams(fFirstParams), spend.GetDenomination(),
                                                    bnAccumulatorValue);
            return spend.Verify(accumulator, fCheckSerialRange);
        });
    }
};

// Gives start-up its reindexing and supply steps. The reindexes and the wrapped-serial addition
// run under cs_main for their whole length, so other threads that need the lock wait until they
// finish.
class CStartup : public CZerocoinStartup
{
public:
    bool LoadAccumulatorCheckpoints(const std::string& strNetwork) override
    {
        return AccumulatorCheckpoints::LoadCheckpoints(strNetwork);
    }
    std::string ReindexZerocoinDB() override
    {
        LOCK(cs_main);
        return zzelq::ReindexZerocoinDB();
    }
    void AddWrappedSerialsInflation() override
    {
        LOCK(cs_main);
        zzelq::AddWrappedSerialsInflation();
    }
    CAmount GetWrapSerialInflationTotal() override { return zzelq::GetWrapSerialInflationTotal(); }
    bool ReindexAccumulators(std::list<uint256>& listCheckpoints, std::string& strError) override
    {
        LOCK(cs_main);
        return zzelq::ReindexAccumulators(listCheckpoints, strError);
    }
};

/** The witnesses and public spends the query commands read. */
class CQueries : public CZerocoinQueries
{
public:
    bool GenerateAccumulatorWitness(const zerocoin::PublicCoin& coin, zerocoin::Accumulator& accumulator,
                                    zerocoin::AccumulatorWitness& witness, int& nMintsAdded,
                                    std::string& strError) override
    {
        try {
            // Other exceptions than a shortage of mints are not handled here and reach the caller.
            return zzelq::GenerateAccumulatorWitness(coin, accumulator, witness, nMintsAdded, strError, nullptr);
        } catch (const NotEnoughMintsException& e) {
            // Turns the shortage into the same false and strError pair that the interface uses for
            // errors, so a query command can report it as text.
            strError = e.message;
            return false;
        }
    }
    bool ParsePublicCoinSpend(const CTxIn& txin, const CTransaction& tx, const CTxOut& prevout,
                              CParsedCoinSpend& spend) override
    {
        PublicCoinSpend publicSpend(Params().GetZerocoinParams(false));
        try {
            // The caller supplies the previous output, so this member does no lookup of its own,
            // unlike the public branch of ReadSpendInput, which passes none. A plain false is not
            // logged here, while an exception is.
            if (!parseCoinSpend(txin, tx, prevout, publicSpend))
                return false;
        } catch (const std::exception& e) {
            return LogError("%s: %s", "ParsePublicCoinSpend", e.what());
        }
        // The same five fields that CChainSource copies from a private spend, so a field added to
        // CParsedCoinSpend has to be filled in both places.
        spend.denomination = publicSpend.GetDenomination();
        spend.nAccumulatorChecksum = publicSpend.GetAccumulatorChecksum();
        spend.bnSerial = publicSpend.GetSerial();
        spend.pubkey = publicSpend.GetPubKey();
        spend.nSpendType = static_cast<uint8_t>(publicSpend.GetSpendType());
        return true;
    }
};

// The installed implementations. They hold no state of their own, so they are built
// before main like the seams' defaults and live until the process ends.
CChecks checks;
CBlockState blockState;
CAccumulators accumulators;
CChainSource chainSource;
CStakeChecks stakeChecks;
CStartup startup;
CQueries queries;

} // namespace

// Must run before other threads use the seams: the slots are set one after another, so a thread
// running meanwhile could meet installed objects in some and defaults in others. Calling it again
// sets the same pointers.
void InstallZerocoinChainState()
{
    SetZerocoinChecks(&checks);
    SetZerocoinBlockState(&blockState);
    SetAccumulatorService(&accumulators);
    SetZerocoinChainSource(&chainSource);
    SetStakeSpendChecks(&stakeChecks);
    SetZerocoinStartup(&startup);
    SetZerocoinQueries(&queries);
    // The light client service is the one implementation not defined here; its own function hands
    // out the object.
    SetLightClientService(&ZerocoinLightClientService());
}

// Null makes a slot fall back to its default. The list must mirror InstallZerocoinChainState, or a
// seam would keep the zerocoin chain state after removal and carry it from one test into the next.
void RemoveZerocoinChainState()
{
    SetZerocoinChecks(nullptr);
    SetZerocoinBlockState(nullptr);
    SetAccumulatorService(nullptr);
    SetZerocoinChainSource(nullptr);
    SetStakeSpendChecks(nullptr);
    SetZerocoinStartup(nullptr);
    SetZerocoinQueries(nullptr);
    SetLightClientService(nullptr);
}

} // namespace zzelq
