/*
 * Seeds an empty chain with the network's genesis block, then flushes the result. The steps run in
 * a fixed order because each uses what the one before produced: a reserved disk position, the
 * written bytes, the index entry, and last the activation that makes the entry the chain's start.
 */
#include "blockdbinit.h"

#include "blockfiles.h"
#include "blockrecords.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainactivation.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "flushstate.h"
#include "headeraccept.h"
#include "logging.h"
#include "serialize.h"
#include "util.h"
#include "validationstate.h"

#include <stdexcept>

bool LoadBlockIndex()
{
    LOCK(cs_main);
    // An existing genesis block ends the call before the stored txindex flag is touched.
    if (chainActive.Genesis() != nullptr)
        return true;

    fTxIndex = GetArgBool("-txindex", DEFAULT_TXINDEX);
    pblocktree->WriteFlag("txindex", fTxIndex);
    LogFormatted("Initializing databases...\n");

    // Comes after the flag is written, so a reindex also runs with the current -txindex choice
    // recorded.
    if (fReindex)
        return true;

    try {
        const CBlock& block = Params().GenesisBlock();
        const unsigned int nBlockSize =
            static_cast<unsigned int>(block.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
        CDiskBlockPos blockPos;
        CValidationState state;
        if (!FindBlockPos(state, blockPos, nBlockSize + 8, 0, block.nTime))
            return LogError("LoadBlockIndex() : FindBlockPos failed");
        if (!WriteBlockToDisk(block, blockPos))
            return LogError("LoadBlockIndex() : writing genesis block to disk failed");
        CBlockIndex* pindex = AddToBlockIndex(block);
        if (!ReceivedBlockTransactions(block, state, pindex, blockPos))
            return LogError("LoadBlockIndex() : genesis block not accepted");
        if (!ActivateBestChain(state, &block, false))
            return LogError("LoadBlockIndex() : genesis block cannot be activated");
    } catch (const std::runtime_error& e) {
        // Only std::runtime_error and its subclasses become a logged failure; other exceptions
        // reach the caller.
        return LogError("LoadBlockIndex() : failed to initialize block database: %s", e.what());
    }

    CValidationState state;
    return FlushStateToDisk(state, FLUSH_ALWAYS);
}
