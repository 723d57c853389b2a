// The block-tree loader over damaged databases: an input describes the records of an
// in-memory block tree (entries built on each other, raw records, block-file records, the
// last-file number) and the coins' best block; the load runs, and a load that succeeds
// with a tip must leave a block index that CheckBlockIndex accepts and a tip candidate.
//
// Input, read front to back (missing bytes read as 0):
//   u8 flags: bit 0 write 'l' (an int32 follows), bit 1 the coins' best block is the
//             entry chosen by the next u8, else none
//   then items, each a u8 kind:
//     0: an entry: u8 parent (an earlier entry; 0xff none, a hash no record has), u8 flags
//        (bit 0 leave its record unwritten, bit 1 search the nonce until the proof of work
//        holds, bit 2 write zerocoin counts: 8 x int64), int32 height, u32 status, u32 tx
//        count, int32 file, u32 data pos, u32 undo pos, int32 version, u32 time, u32 bits,
//        u32 nonce. Entry 0 before any item is the network's genesis block, connected.
//     1: a raw 'b' record: u8 length, its bytes (the key's hash is the entry count)
//     2: a block-file record: int32 file number, u8 length, its bytes

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "blockfiles.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "loadblockindex.h"
#include "pow.h"
#include "primitives/block.h"
#include "streams.h"
#include "util.h"
#include "version.h"
#include "zerocoin/denominations.h"

namespace {

class Reader
{
public:
    Reader(const uint8_t* pIn, size_t nIn) : p(pIn), n(nIn) {}
    bool Empty() const { return n == 0; }
    template <typename T>
    T Read()
    {
        T value{};
        const size_t nTake = std::min(n, sizeof(T));
        std::memcpy(&value, p, nTake);
        p += nTake;
        n -= nTake;
        return value;
    }
    std::vector<unsigned char> Bytes(size_t nWant)
    {
        const size_t nTake = std::min(n, nWant);
        std::vector<unsigned char> v(p, p + nTake);
        p += nTake;
        n -= nTake;
        return v;
    }

private:
    const uint8_t* p;
    size_t n;
};

/** Once per process: regtest, a data directory with three (empty) block files. */
void SetUpOnce()
{
    static const bool fDone = [] {
        const boost::filesystem::path path =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zelq-fuzz-%%%%%%%%");
        boost::filesystem::create_directories(path);
        SetArgValue("-datadir", path.string());
        ResetDataDirectoryCache();
        SelectParams(CBaseChainParams::REGTEST);
        boost::filesystem::create_directories(GetDataDirectory() / "blocks");
        for (int nFile = 0; nFile < 3; nFile++)
            boost::filesystem::ofstream(GetBlockPosFilename(CDiskBlockPos(nFile, 0), "blk"));
        fCheckBlockIndex = true;
        std::atexit([] {
            boost::system::error_code ec;
            boost::filesystem::remove_all(GetDataDirectory(false), ec);
        });
        return true;
    }();
    (void)fDone;
}

CDiskBlockIndex ReadEntry(Reader& in, const std::vector<CDiskBlockIndex>& vEntries, uint8_t& nFlags)
{
    const uint8_t nParent = in.Read<uint8_t>();
    nFlags = in.Read<uint8_t>();
    CDiskBlockIndex entry;
    entry.nHeight = in.Read<int32_t>();
    entry.nStatus = in.Read<uint32_t>();
    entry.nTx = in.Read<uint32_t>();
    entry.nFile = in.Read<int32_t>();
    entry.nDataPos = in.Read<uint32_t>();
    entry.nUndoPos = in.Read<uint32_t>();
    entry.nVersion = in.Read<int32_t>();
    entry.nTime = in.Read<uint32_t>();
    entry.nBits = in.Read<uint32_t>();
    entry.nNonce = in.Read<uint32_t>();
    if (nFlags & 4) {
        for (ZerocoinDenomination denomination : zerocoinDenomList)
            entry.mapZerocoinSupply[denomination] = in.Read<int64_t>();
    }
    entry.hashPrev = nParent == 0xff || vEntries.empty() ? uint256(0xdead)
                                                        : vEntries[nParent % vEntries.size()].GetBlockHash();
    entry.hashMerkleRoot = uint256(static_cast<uint64_t>(vEntries.size() + 1));
    if (nFlags & 2) {
        for (int i = 0; i < 64 && !CheckProofOfWork(entry.GetBlockHash(), entry.nBits); i++)
            entry.nNonce++;
    }
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    Reader in(data, size);

    CCoinsView viewEmpty;
    CCoinsViewCache coins(&viewEmpty);
    pblocktree = new CBlockTreeDB(1 << 16, true, true);

    std::vector<CDiskBlockIndex> vEntries;
    {
        CBlockIndex genesis(Params().GenesisBlock());
        genesis.nStatus = BLOCK_HAVE_DATA | BLOCK_VALID_SCRIPTS;
        genesis.nTx = 1;
        const CDiskBlockIndex diskGenesis(&genesis);
        vEntries.push_back(diskGenesis);
        pblocktree->WriteBlockIndex(diskGenesis);
    }

    const uint8_t nFlags = in.Read<uint8_t>();
    if (nFlags & 1)
        pblocktree->WriteLastBlockFile(in.Read<int32_t>());
    const bool fBest = (nFlags & 2) != 0;
    const uint8_t nBest = in.Read<uint8_t>();

    while (!in.Empty() && vEntries.size() < 64) {
        const uint8_t nKind = in.Read<uint8_t>() % 3;
        if (nKind == 0) {
            uint8_t nEntryFlags = 0;
            const CDiskBlockIndex entry = ReadEntry(in, vEntries, nEntryFlags);
            vEntries.push_back(entry);
            if (!(nEntryFlags & 1))
                pblocktree->WriteBlockIndex(entry);
        } else if (nKind == 1) {
            const std::vector<unsigned char> vValue = in.Bytes(in.Read<uint8_t>());
            pblocktree->Write(std::make_pair('b', uint256(static_cast<uint64_t>(vEntries.size()))), vValue);
        } else {
            const int32_t nFile = in.Read<int32_t>();
            const std::vector<unsigned char> vValue = in.Bytes(in.Read<uint8_t>());
            pblocktree->Write(std::make_pair('f', nFile), vValue);
        }
    }
    if (fBest)
        coins.SetBestBlock(vEntries[nBest % vEntries.size()].GetBlockHash());

    {
        LOCK(cs_main);
        pcoinsTip = &coins;
        std::string strError;
        if (LoadBlockIndexDB(strError) && chainActive.Tip() != nullptr) {
            assert(setBlockIndexCandidates.count(chainActive.Tip()) == 1);
            CheckBlockIndex();
        }
        pcoinsTip = nullptr;
    }

    UnloadBlockIndex();
    UnloadBlockFileInfo();
    delete pblocktree;
    pblocktree = nullptr;
    fReindex = false;
    fTxIndex = true;
    return 0;
}
