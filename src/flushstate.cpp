#include "flushstate.h"

#include <stdexcept>
#include <vector>

#include "abortnode.h"
#include "blockfiles.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "databasefailure.h"
#include "leveldbwrapper.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"

int64_t nLastFlushTime = 0;

namespace {

// Free space kept for each cache entry a flush may write.
const uint64_t nFlushBytesPerCoin = 400;
const int64_t nPeriodicFlushMicros = 3600000000LL;

} // namespace

bool FlushStateToDisk(CValidationState& state, FlushMode mode)
{
    LOCK(cs_main);
    try {
        if (mode != FLUSH_ALWAYS && pcoinsTip->GetCacheSize() <= nCoinCacheSize &&
            (mode != FLUSH_PERIODIC || GetTimeMicroseconds() <= nLastFlushTime + nPeriodicFlushMicros))
            return true;

        if (!CheckDiskSpace(nFlushBytesPerCoin * pcoinsTip->GetCacheSize()))
            return state.Error("out of disk space");

        // Index records must never point at data that is not on disk yet.
        if (!FlushBlockFile() || !CommitEarlierUndoFiles())
            return AbortNode(state, "Failed to commit block files");

        {
            // The index must be durable before the coins that name its blocks are written.
            LOCK(cs_LastBlockFile);
            std::vector<std::pair<int, const CBlockFileInfo*>> vFileInfo;
            vFileInfo.reserve(setDirtyFileInfo.size());
            for (const int nFile : setDirtyFileInfo)
                vFileInfo.emplace_back(nFile, &vBlockFileInfo[nFile]);
            const std::vector<const CBlockIndex*> vBlockIndex(setDirtyBlockIndex.begin(), setDirtyBlockIndex.end());
            if (!pblocktree->WriteBatchSync(vFileInfo, nLastBlockFile, vBlockIndex))
                return AbortNode(state, "Failed to write to block index");
            setDirtyFileInfo.clear();
            setDirtyBlockIndex.clear();
        }

        if (!pcoinsTip->Flush())
            return AbortNode(state, "Failed to write to coin database");

        if (mode != FLUSH_IF_NEEDED)
            GetMainSignals().SetBestChain(chainActive.GetLocator());

        nLastFlushTime = GetTimeMicroseconds();
    } catch (const leveldb_error& e) {
        // The database by name, with the step that mends it: every later flush would fail too.
        return AbortNode(state, std::string("System error while flushing: ") + e.what(), DatabaseFailureText(e));
    } catch (const std::runtime_error& e) {
        return AbortNode(state, std::string("System error while flushing: ") + e.what());
    }
    return true;
}

void FlushStateToDiskAlways()
{
    CValidationState state;
    FlushStateToDisk(state, FLUSH_ALWAYS);
}
