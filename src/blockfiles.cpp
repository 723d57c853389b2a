#include "blockfiles.h"

#include <boost/filesystem/operations.hpp>

#include "abortnode.h"
#include "chainlocks.h"
#include "fileutil.h"
#include "logging.h"
#include "textformat.h"
#include "util.h"
#include "validationstate.h"

std::vector<CBlockFileInfo> vBlockFileInfo;
int nLastBlockFile = 0;
std::set<int> setDirtyFileInfo;

namespace {

// Grows file pos.nFile so that it holds whole chunks up to nNewSize bytes, when the record
// starting at pos.nPos crosses into a new chunk. False with the state in error mode when
// space is short or the file cannot be grown.
bool PreallocateChunks(CValidationState& state, const CDiskBlockPos& pos, unsigned int nNewSize,
                       unsigned int nChunkSize, bool fUndo)
{
    const unsigned int nOldChunks = (pos.nPos + nChunkSize - 1) / nChunkSize;
    const unsigned int nNewChunks = (nNewSize + nChunkSize - 1) / nChunkSize;
    if (nNewChunks <= nOldChunks)
        return true;
    const unsigned int nTarget = nNewChunks * nChunkSize;
    if (!CheckDiskSpace(nTarget - pos.nPos))
        return state.Error("out of disk space");
    FILE* file = fUndo ? OpenUndoFile(pos) : OpenBlockFile(pos);
    if (file == nullptr)
        return AbortNode(state, fUndo ? "Failed to open undo file for pre-allocation"
                                      : "Failed to open block file for pre-allocation");
    LogFormatted("Pre-allocating up to position 0x%x in %s%05u.dat\n", nTarget, fUndo ? "rev" : "blk", pos.nFile);
    const bool fGrown = ReserveFileRange(file, pos.nPos, nTarget - pos.nPos);
    fclose(file);
    if (!fGrown)
        return AbortNode(state, fUndo ? "Failed to pre-allocate undo file" : "Failed to pre-allocate block file");
    return true;
}

// Opens one file of number nFile, cuts it to nUsedSize when finalising, and commits it.
bool CommitFile(int nFile, const char* prefix, unsigned int nUsedSize, bool fFinalize)
    EXCLUSIVE_LOCKS_REQUIRED(cs_LastBlockFile)
{
    const CDiskBlockPos pos(nFile, 0);
    FILE* file = OpenDiskFile(pos, prefix, false);
    if (file == nullptr)
        return LogError("%s: cannot open %s%05u.dat", "FlushBlockFile", prefix, pos.nFile);
    bool fOk = true;
    if (fFinalize && !TruncateFileTo(file, nUsedSize))
        fOk = LogError("%s: cannot cut %s%05u.dat to %u bytes", "FlushBlockFile", prefix, pos.nFile, nUsedSize);
    if (fOk && !CommitFileToDisk(file))
        fOk = false;
    fclose(file);
    return fOk;
}

} // namespace

boost::filesystem::path GetBlockPosFilename(const CDiskBlockPos& pos, const char* prefix)
{
    return GetDataDirectory() / "blocks" / textformat::FormatToString("%s%05u.dat", prefix, pos.nFile);
}

FILE* OpenDiskFile(const CDiskBlockPos& pos, const char* prefix, bool fReadOnly)
{
    if (pos.IsNull())
        return nullptr;
    const boost::filesystem::path path = GetBlockPosFilename(pos, prefix);
    FILE* file = fopen(path.string().c_str(), "rb+");
    if (file == nullptr && !fReadOnly) {
        // Only a file about to be made needs its directory: an existing one has it.
        boost::system::error_code ec;
        boost::filesystem::create_directories(path.parent_path(), ec);
        file = fopen(path.string().c_str(), "wb+");
    }
    if (file == nullptr) {
        LogFormatted("Unable to open file %s\n", path.string());
        return nullptr;
    }
    if (pos.nPos != 0 && fseek(file, pos.nPos, SEEK_SET) != 0) {
        LogFormatted("Unable to seek to position %u of %s\n", pos.nPos, path.string());
        fclose(file);
        return nullptr;
    }
    return file;
}

FILE* OpenBlockFile(const CDiskBlockPos& pos, bool fReadOnly)
{
    return OpenDiskFile(pos, "blk", fReadOnly);
}

FILE* OpenUndoFile(const CDiskBlockPos& pos, bool fReadOnly)
{
    return OpenDiskFile(pos, "rev", fReadOnly);
}

bool FindBlockPos(CValidationState& state, CDiskBlockPos& pos, unsigned int nAddSize, unsigned int nHeight,
                  uint64_t nTime, bool fKnown)
{
    LOCK(cs_LastBlockFile);

    unsigned int nFile = fKnown ? pos.nFile : nLastBlockFile;
    if (vBlockFileInfo.size() <= nFile)
        vBlockFileInfo.resize(nFile + 1);

    if (!fKnown) {
        // Not even an empty file could take it: moving on would never end.
        if (nAddSize > MAX_BLOCK_FILE_SIZE - 1) {
            LogError("%s: a record of %u bytes does not fit in a block file", "FindBlockPos", nAddSize);
            return state.Error("record too large for a block file");
        }
        while (vBlockFileInfo[nFile].nSize + nAddSize > MAX_BLOCK_FILE_SIZE - 1) {
            LogFormatted("Leaving block file %i: %s\n", nFile, vBlockFileInfo[nFile].ToString());
            if (!FlushBlockFile(true))
                return AbortNode(state, "Failed to finalize block file");
            nFile++;
            if (vBlockFileInfo.size() <= nFile)
                vBlockFileInfo.resize(nFile + 1);
        }
        pos.nFile = nFile;
        pos.nPos = vBlockFileInfo[nFile].nSize;
    }

    nLastBlockFile = nFile;
    vBlockFileInfo[nFile].AddBlock(nHeight, nTime);
    if (fKnown)
        vBlockFileInfo[nFile].nSize = std::max(pos.nPos + nAddSize, vBlockFileInfo[nFile].nSize);
    else
        vBlockFileInfo[nFile].nSize += nAddSize;

    if (!fKnown && !PreallocateChunks(state, pos, vBlockFileInfo[nFile].nSize, BLOCK_FILE_CHUNK_SIZE, false))
        return false;

    setDirtyFileInfo.insert(nFile);
    return true;
}

bool FindUndoPos(CValidationState& state, int nFile, CDiskBlockPos& pos, unsigned int nAddSize)
{
    pos.nFile = nFile;

    LOCK(cs_LastBlockFile);
    // Always a file that FindBlockPos has registered.
    CBlockFileInfo& info = vBlockFileInfo.at(nFile);
    pos.nPos = info.nUndoSize;
    info.nUndoSize += nAddSize;
    setDirtyFileInfo.insert(nFile);

    return PreallocateChunks(state, pos, info.nUndoSize, UNDO_FILE_CHUNK_SIZE, true);
}

bool FlushBlockFile(bool fFinalize)
{
    LOCK(cs_LastBlockFile);
    // Without a record of the file there is no used size to cut to.
    const bool fKnownFile = nLastBlockFile >= 0 && static_cast<size_t>(nLastBlockFile) < vBlockFileInfo.size();
    const CBlockFileInfo info = fKnownFile ? vBlockFileInfo[nLastBlockFile] : CBlockFileInfo();
    const bool fCut = fFinalize && fKnownFile;
    bool fOk = CommitFile(nLastBlockFile, "blk", info.nSize, fCut);
    if (!CommitFile(nLastBlockFile, "rev", info.nUndoSize, fCut))
        fOk = false;
    return fOk;
}

bool CommitEarlierUndoFiles()
{
    LOCK(cs_LastBlockFile);
    bool fOk = true;
    for (int nFile : setDirtyFileInfo) {
        if (nFile == nLastBlockFile || nFile < 0 || static_cast<size_t>(nFile) >= vBlockFileInfo.size() ||
            vBlockFileInfo[nFile].nUndoSize == 0)
            continue;
        if (!CommitFile(nFile, "rev", 0, false))
            fOk = false;
    }
    return fOk;
}

void UnloadBlockFileInfo()
{
    LOCK(cs_LastBlockFile);
    vBlockFileInfo.clear();
    setDirtyFileInfo.clear();
    nLastBlockFile = 0;
}
