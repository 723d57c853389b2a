#include "blockimport.h"

#include "abortnode.h"
#include "blockaccept.h"
#include "blockchecks.h"
#include "blockrecords.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "logging.h"
#include "primitives/block.h"
#include "serialize.h"
#include "shutdown.h"
#include "streams.h"
#include "utiltime.h"
#include "validationstate.h"

#include <boost/thread/thread.hpp>

#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

CMutex cs_BlocksAwaitingParent;

std::multimap<uint256, CDiskBlockPos>& BlocksAwaitingParent()
{
    static std::multimap<uint256, CDiskBlockPos>* pmap = new std::multimap<uint256, CDiskBlockPos>();
    return *pmap;
}

void ClearBlocksAwaitingParent()
{
    LOCK(cs_BlocksAwaitingParent);
    BlocksAwaitingParent().clear();
}

namespace {

/** A record's size must be at least a header's and at most the largest block's. */
const unsigned int MIN_IMPORT_RECORD_SIZE = 80;
/** The reader's ring: twice the largest block... */
const uint64_t IMPORT_BUFFER_SIZE = 2 * MAX_BLOCK_SIZE;
/** ...and the bytes it can step back over: the largest record with its header. */
const uint64_t IMPORT_REWIND_WINDOW = MAX_BLOCK_SIZE + 8;

/** Bytes searched for the next message start between two looks at a shutdown request. */
const uint64_t IMPORT_SCAN_STEP = 1 << 20;

/** The stored children that waited for hashParent, taken out of the map in its order. */
std::vector<CDiskBlockPos> TakeBlocksAwaitingParent(const uint256& hashParent)
{
    LOCK(cs_BlocksAwaitingParent);
    std::multimap<uint256, CDiskBlockPos>& mapAwaiting = BlocksAwaitingParent();
    std::vector<CDiskBlockPos> vPos;
    auto range = mapAwaiting.equal_range(hashParent);
    for (auto it = range.first; it != range.second; ++it)
        vPos.push_back(it->second);
    mapAwaiting.erase(range.first, range.second);
    return vPos;
}

} // namespace

bool LoadExternalBlockFile(FILE* fileIn, CDiskBlockPos* dbp)
{
    const int64_t nStart = GetTimeMilliseconds();
    const CChainParams& params = Params();
    int nLoaded = 0;

    try {
        CBufferedFile blkdat(fileIn, IMPORT_BUFFER_SIZE, IMPORT_REWIND_WINDOW, SER_TYPE_DISK, nClientVersionNumber);
        uint64_t nRewind = blkdat.GetReadPos();
        while (!blkdat.AtEnd()) {
            boost::this_thread::interruption_point();
            // The shutdown interrupts this thread only after it has stopped the servers.
            if (ShutdownRequested())
                break;

            blkdat.SetReadPos(nRewind);
            nRewind++; // a failed record costs one byte of progress
            blkdat.SetReadLimit();
            unsigned int nSize = 0;
            try {
                unsigned char buf[sizeof(MessageStartChars)];
                // A megabyte at a time, so that a stop interrupts an endless file.
                if (!blkdat.SkipToByte(static_cast<char>(params.MessageStart()[0]), IMPORT_SCAN_STEP)) {
                    nRewind = blkdat.GetReadPos();
                    continue;
                }
                nRewind = blkdat.GetReadPos() + 1;
                blkdat.read(reinterpret_cast<char*>(buf), sizeof(buf));
                if (std::memcmp(buf, params.MessageStart(), sizeof(buf)) != 0)
                    continue;
                blkdat >> nSize;
                if (nSize < MIN_IMPORT_RECORD_SIZE || nSize > MAX_BLOCK_SIZE)
                    continue;
            } catch (const std::exception&) {
                // No further record header: the end of the file, or a read failure.
                break;
            }

            try {
                const uint64_t nBlockPos = blkdat.GetReadPos();
                if (dbp != nullptr)
                    dbp->nPos = static_cast<uint32_t>(nBlockPos);
                if (nBlockPos <= std::numeric_limits<uint64_t>::max() - nSize)
                    blkdat.SetReadLimit(nBlockPos + nSize);
                CBlock block;
                blkdat >> block;
                nRewind = blkdat.GetReadPos();

                const uint256 hash = block.GetHash();
                bool fKnownParent;
                {
                    LOCK(cs_main);
                    fKnownParent = hash == params.HashGenesisBlock() || LookupBlockIndex(block.hashPrevBlock) != nullptr;
                }
                if (!fKnownParent) {
                    LogIfCategory("reindex", "%s: Out of order block %s, parent %s not known\n", "LoadExternalBlockFile",
                                  hash.ToString(), block.hashPrevBlock.ToString());
                    if (dbp != nullptr) {
                        LOCK(cs_BlocksAwaitingParent);
                        BlocksAwaitingParent().insert(std::make_pair(block.hashPrevBlock, *dbp));
                    }
                    continue;
                }

                // Read under cs_main: other threads may store the same block meanwhile.
                bool fStored = false;
                int nHeightStored = 0;
                {
                    LOCK(cs_main);
                    const CBlockIndex* pindex = LookupBlockIndex(hash);
                    if (pindex != nullptr && (pindex->nStatus & BLOCK_HAVE_DATA)) {
                        fStored = true;
                        nHeightStored = pindex->nHeight;
                    }
                }
                if (!fStored) {
                    CValidationState state;
                    if (ProcessNewBlock(state, nullptr, &block, dbp))
                        nLoaded++;
                    if (state.IsError())
                        break;
                } else if (hash != params.HashGenesisBlock() && nHeightStored % 1000 == 0) {
                    LogFormatted("Block Import: already had block %s at height %d\n", hash.ToString(), nHeightStored);
                }

                // The stored blocks that waited for this one, and in turn for those.
                std::deque<uint256> queue;
                queue.push_back(hash);
                while (!queue.empty()) {
                    const uint256 hashParent = queue.front();
                    queue.pop_front();
                    for (CDiskBlockPos posChild : TakeBlocksAwaitingParent(hashParent)) {
                        CBlock blockChild;
                        if (!ReadBlockFromDisk(blockChild, posChild))
                            continue;
                        const uint256 hashChild = blockChild.GetHash();
                        LogFormatted("%s: Processing out of order child %s of %s\n", "LoadExternalBlockFile",
                                     hashChild.ToString(), hashParent.ToString());
                        CValidationState stateChild;
                        if (ProcessNewBlock(stateChild, nullptr, &blockChild, &posChild)) {
                            nLoaded++;
                            queue.push_back(hashChild);
                        }
                    }
                }
            } catch (const std::exception& e) {
                LogFormatted("%s : Deserialize or I/O error - %s\n", "LoadExternalBlockFile", e.what());
            }
        }
    } catch (const std::runtime_error& e) {
        AbortNode(std::string("System error: ") + e.what());
    }

    if (nLoaded > 0)
        LogFormatted("Loaded %i blocks from external file in %dms\n", nLoaded, GetTimeMilliseconds() - nStart);
    return nLoaded > 0;
}
