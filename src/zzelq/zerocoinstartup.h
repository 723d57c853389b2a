#ifndef ZELQUENT_ZZELQ_ZEROCOINSTARTUP_H
#define ZELQUENT_ZZELQ_ZEROCOINSTARTUP_H

// What start-up asks of the zerocoin chain state while it loads the chain: the embedded
// accumulator checkpoints and the repairs that options ask for. Start-up installs the
// zerocoin chain state's implementation (InstallZerocoinChainState,
// zerocoinchainstate.h); the default one holds no zerocoin (as the other zerocoin seams'
// defaults do): it has no accumulator to load checkpoints for, and every repair that
// would rewrite zerocoin records is refused ("zerocoin chain state is not available").

#include <list>
#include <string>

#include "amount.h"
#include "uint256.h"

class CZerocoinStartup
{
public:
    virtual ~CZerocoinStartup() {}

    /** Parses the embedded accumulator checkpoint table of the network named ("main",
     *  "test" or "regtest"); false for another name. */
    virtual bool LoadAccumulatorCheckpoints(const std::string& strNetwork) = 0;
    /** Wipes the spend and mint records of the zerocoin database and records them again
     *  from the chain, from the zerocoin start height on; the empty text on success, else
     *  what failed. */
    virtual std::string ReindexZerocoinDB() = 0;
    /** Adds the supply of the wrapped serials to the block index entries from the
     *  wrapped-serial height on. */
    virtual void AddWrappedSerialsInflation() = 0;
    /** The value of the built-in wrapped serials, in base units. */
    virtual CAmount GetWrapSerialInflationTotal() = 0;
    /** Recomputes and stores the accumulator values missing for the listed checkpoints;
     *  false with strError set when that fails. */
    virtual bool ReindexAccumulators(std::list<uint256>& listCheckpoints, std::string& strError) = 0;
};

/**
 * The installed implementation: the default until start-up (or a test) installs another.
 * The setter takes no ownership; null restores the default. Set before other threads run.
 */
CZerocoinStartup& GetZerocoinStartup();
void SetZerocoinStartup(CZerocoinStartup* pStartup);

// Forwarders to the installed implementation, under the names start-up uses.
namespace AccumulatorCheckpoints
{
bool LoadCheckpoints(const std::string& strNetwork);
}
std::string ReindexZerocoinDB();
void AddWrappedSerialsInflation();
CAmount GetWrapSerialInflationTotal();
bool ReindexAccumulators(std::list<uint256>& listCheckpoints, std::string& strError);

#endif // ZELQUENT_ZZELQ_ZEROCOINSTARTUP_H
