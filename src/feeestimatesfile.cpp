/*
 * Opens the fee estimates file and leaves its format to the pool. A write is tracked by one flag,
 * fOk, which must survive writing, syncing, closing and renaming in that order, or the temporary
 * file is removed.
 */
#include "feeestimatesfile.h"

#include <cstdio>

#include <boost/filesystem/operations.hpp>

#include "clientversion.h"
#include "fileutil.h"
#include "logging.h"
#include "serialize.h"
#include "streams.h"
#include "txmempool.h"
#include "util.h"

boost::filesystem::path GetFeeEstimatesPath()
{
    return GetDataDirectory() / "fee_estimates.dat";
}

bool ReadFeeEstimatesFile(CTxMemPool& pool, const boost::filesystem::path& path)
{
    CAutoFile filein(fopen(path.string().c_str(), "rb"), SER_TYPE_DISK, nClientVersionNumber);
    if (filein.IsNull())
        return false;
    return pool.ReadFeeEstimates(filein);
}

bool WriteFeeEstimatesFile(const CTxMemPool& pool, const boost::filesystem::path& path)
{
    boost::filesystem::path pathTmp = path;
    // The temporary file shares the target's directory, which keeps the rename within one
    // directory.
    pathTmp += ".new";

    bool fOk = false;
    {
        CAutoFile fileout(fopen(pathTmp.string().c_str(), "wb"), SER_TYPE_DISK, nClientVersionNumber);
        if (fileout.IsNull()) {
            LogError("%s : cannot create %s", __func__, pathTmp.string());
        } else {
            fOk = pool.WriteFeeEstimates(fileout) && CommitFileToDisk(fileout.Get());
            // Ownership is given up here so that the result of fclose can be tested. Checking fOk
            // as well keeps an earlier failure from being logged again as a close error.
            FILE* file = fileout.release();
            if (fclose(file) != 0 && fOk)
                fOk = LogError("%s : cannot close %s", __func__, pathTmp.string());
        }
    }
    if (fOk && !RenameReplacingFile(pathTmp, path))
        fOk = LogError("%s : cannot rename %s to %s", __func__, pathTmp.string(), path.string());
    if (!fOk) {
        // The error_code overload does not throw, so a temporary file that was never created does
        // no harm here.
        boost::system::error_code ec;
        boost::filesystem::remove(pathTmp, ec);
    }
    return fOk;
}
