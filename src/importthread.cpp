#include "importthread.h"

#include "blockdbinit.h"
#include "blockfiles.h"
#include "blockimport.h"
#include "blocktreedb.h"
#include "chainstate.h"
#include "diskblockpos.h"
#include "fileutil.h"
#include "flushstate.h"
#include "logging.h"
#include "shutdown.h"
#include "threadname.h"
#include "util.h"
#include "validationstate.h"

#include <boost/filesystem/operations.hpp>

#include <cassert>
#include <cstdio>

namespace fs = boost::filesystem;

std::atomic<bool> fStopAfterBlockImport{false};

namespace {

/** fImporting for one reindex or file import; cleared however the import is left. */
class CImportingScope
{
public:
    CImportingScope()
    {
        const bool fWasImporting = fImporting.exchange(true);
        assert(!fWasImporting); // only this thread imports, one file at a time
    }
    ~CImportingScope()
    {
        const bool fWasImporting = fImporting.exchange(false);
        assert(fWasImporting);
    }
    CImportingScope(const CImportingScope&) = delete;
    CImportingScope& operator=(const CImportingScope&) = delete;
};

/** False when a shutdown request ended it early: the marker stays, the next start goes on. */
bool Reindex()
{
    CImportingScope importing;
    for (int nFile = 0;; nFile++) {
        CDiskBlockPos pos(nFile, 0);
        if (!fs::exists(GetBlockPosFilename(pos, "blk")))
            break;
        FILE* file = OpenBlockFile(pos, true);
        if (file == nullptr)
            break; // logged by OpenBlockFile
        LogFormatted("Reindexing block file blk%05u.dat...\n", static_cast<unsigned int>(nFile));
        LoadExternalBlockFile(file, &pos);
        if (ShutdownRequested())
            return false;
    }
    // The marker goes only once what was reindexed is on disk: a stop before that
    // reindexes again instead of finding an index without the blocks.
    CValidationState state;
    if (FlushStateToDisk(state, FLUSH_ALWAYS))
        pblocktree->WriteReindexing(false);
    fReindex = false;
    LogFormatted("Reindexing finished\n");
    // The block files may have held no genesis block.
    LoadBlockIndex();
    return true;
}

} // namespace

void ThreadLoadBlocks(std::vector<fs::path> vImportFiles)
{
    SetThreadName("zelquent-loadblk");

    // A file left early for a shutdown counts as not read: the reindex marker stays and
    // bootstrap.dat keeps its name, so the next start reads them again.
    if (fReindex && !Reindex())
        return;

    const fs::path pathBootstrap = GetDataDirectory() / "bootstrap.dat";
    if (fs::exists(pathBootstrap)) {
        FILE* file = std::fopen(pathBootstrap.string().c_str(), "rb");
        if (file != nullptr) {
            CImportingScope importing;
            const fs::path pathBootstrapOld = GetDataDirectory() / "bootstrap.dat.old";
            LogFormatted("Importing bootstrap.dat...\n");
            LoadExternalBlockFile(file);
            if (ShutdownRequested())
                return;
            RenameReplacingFile(pathBootstrap, pathBootstrapOld);
        } else {
            LogFormatted("Warning: Could not open bootstrap file %s\n", pathBootstrap);
        }
    }

    for (const fs::path& path : vImportFiles) {
        FILE* file = std::fopen(path.string().c_str(), "rb");
        if (file == nullptr) {
            LogFormatted("Warning: Could not open blocks file %s\n", path);
            continue;
        }
        CImportingScope importing;
        LogFormatted("Importing blocks file %s...\n", path);
        LoadExternalBlockFile(file);
        if (ShutdownRequested())
            return;
    }

    if (GetArgBool("-stopafterblockimport", false)) {
        LogFormatted("Stopping after block import\n");
        // Marked before the request, so the main thread never sees the stop without it.
        if (!fStopRequested)
            fStopAfterBlockImport = true;
        StartShutdown();
    }
}
