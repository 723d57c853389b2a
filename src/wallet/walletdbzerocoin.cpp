// The zerocoin, seed, counter, mint-pool and automint records of the wallet file, and
// the precompute records of precomputes.dat.

#include "wallet/walletdb.h"

#include "base58.h"
#include "hash.h"
#include "logging.h"
#include "streams.h"

// Maps zerocoin mints, spends, the seed, its counter, the mint pool, automint addresses and
// precomputes onto typed database records. A plain mint is keyed by the hash computed here from
// its public coin value, a deterministic mint by the pubcoin hash it carries. An orphaned mint
// moves from its live type to an archive type ("zerocoin" to "zco", "dzzelq" to "dzco") and can be
// moved back. Single records go through Read, Write and Erase and report failure as false, while
// the listings walk a cursor over one type and throw when the walk fails.
uint256 GetPubCoinHash(const CBigNum& bnValue)
{
    // The bytes hashed depend on this stream's type and version, and stored mints are found by the
    // result: other values here could leave existing records unreachable by their id.
    CDataStream ss(SER_TYPE_DISK, 0);
    ss << bnValue;
    return Hash(ss.begin(), ss.end());
}

bool CWalletDB::WriteZerocoinMint(const CZerocoinMint& zerocoinMint)
{
    // The id is derived from the mint itself, so writing a mint with the same public value again
    // goes to the same key.
    const uint256 hashPubcoin = GetPubCoinHash(zerocoinMint.GetValue());
    return Write(std::make_pair(std::string("zerocoin"), hashPubcoin), zerocoinMint, true);
}

bool CWalletDB::ReadZerocoinMint(const uint256& hashPubcoin, CZerocoinMint& mint)
{
    return Read(std::make_pair(std::string("zerocoin"), hashPubcoin), mint);
}

std::list<CZerocoinMint> CWalletDB::ListMintedCoins()
{
    // The walk starts at the type followed by 32 zero bytes, the lowest hash possible, so no mint
    // sorts before it. A full key is 1 length byte, 8 for the type and 32 for the hash: 41 bytes.
    return ListById<CZerocoinMint>("ListMintedCoins", "zerocoin", ZeroHashId());
}

bool CWalletDB::ArchiveMintOrphan(const CZerocoinMint& zerocoinMint)
{
    const uint256 hash = GetPubCoinHash(zerocoinMint.GetValue());
    // The archive copy is written before the live record is erased: a failure here leaves the mint
    // where it was, and the reverse order could lose it.
    if (!Write(std::make_pair(std::string("zco"), hash), zerocoinMint)) {
        LogFormatted("%s : failed to database orphaned zerocoin mint\n", "ArchiveMintOrphan");
        return false;
    }
    // When this fails the archive copy is not taken back, so false can mean that the mint is
    // stored under both types.
    if (!Erase(std::make_pair(std::string("zerocoin"), hash))) {
        LogFormatted("%s : failed to erase orphaned zerocoin mint\n", "ArchiveMintOrphan");
        return false;
    }
    return true;
}

bool CWalletDB::UnarchiveZerocoinMint(const uint256& hashPubcoin, CZerocoinMint& mint)
{
    // Fills the caller's mint at once; it may hold the archived data even when a later step makes
    // the call return false.
    if (!Read(std::make_pair(std::string("zco"), hashPubcoin), mint))
        return LogError("%s: failed to retrieve zerocoinmint from archive", "UnarchiveZerocoinMint");
    if (!WriteZerocoinMint(mint))
        return LogError("%s: failed to write zerocoinmint", "UnarchiveZerocoinMint");
    // Gives the key that ArchiveMintOrphan used, since both hash the mint's public value.
    const uint256 hashMint = GetPubCoinHash(mint.GetValue());
    if (!Erase(std::make_pair(std::string("zco"), hashMint)))
        return LogError("%s : failed to erase archived zerocoin mint", "UnarchiveZerocoinMint");
    return true;
}

std::list<CZerocoinMint> CWalletDB::ListArchivedZerocoins()
{
    // One zero byte is enough as the start: it is a prefix of the all-zero hash and sorts before
    // every longer key of the type. The start key has 5 bytes (1 + 3 + 1), a stored key 36.
    return ListById<CZerocoinMint>("ListArchivedZerocoins", "zco", EmptyBigNumId());
}

bool CWalletDB::WriteDeterministicMint(const CDeterministicMint& dMint)
{
    return Write(std::make_pair(std::string("dzzelq"), dMint.GetPubcoinHash()), dMint, true);
}

bool CWalletDB::ReadDeterministicMint(const uint256& hashPubcoin, CDeterministicMint& dMint)
{
    return Read(std::make_pair(std::string("dzzelq"), hashPubcoin), dMint);
}

bool CWalletDB::EraseDeterministicMint(const uint256& hashPubcoin)
{
    return Erase(std::make_pair(std::string("dzzelq"), hashPubcoin));
}

std::list<CDeterministicMint> CWalletDB::ListDeterministicMints()
{
    return ListById<CDeterministicMint>("ListDeterministicMints", "dzzelq", ZeroHashId());
}

bool CWalletDB::ArchiveDeterministicOrphan(const CDeterministicMint& dMint)
{
    if (!Write(std::make_pair(std::string("dzco"), dMint.GetPubcoinHash()), dMint))
        return LogError("%s: write failed", "ArchiveDeterministicOrphan");
    // Reached only once the "dzco" copy is written, so the mint is never without a record between
    // the two steps.
    if (!Erase(std::make_pair(std::string("dzzelq"), dMint.GetPubcoinHash())))
        return LogError("%s: failed to erase", "ArchiveDeterministicOrphan");
    return true;
}

bool CWalletDB::UnarchiveDeterministicMint(const uint256& hashPubcoin, CDeterministicMint& dMint)
{
    if (!Read(std::make_pair(std::string("dzco"), hashPubcoin), dMint))
        return LogError("%s: failed to retrieve deterministic mint from archive", "UnarchiveDeterministicMint");
    // Restores the live record before the archived one goes; a failed write leaves the archive
    // entry for another try.
    if (!WriteDeterministicMint(dMint))
        return LogError("%s: failed to write deterministic mint", "UnarchiveDeterministicMint");
    if (!Erase(std::make_pair(std::string("dzco"), dMint.GetPubcoinHash())))
        return LogError("%s : failed to erase archived deterministic mint", "UnarchiveDeterministicMint");
    return true;
}

std::list<CDeterministicMint> CWalletDB::ListArchivedDeterministicMints()
{
    return ListById<CDeterministicMint>("ListArchivedDeterministicMints", "dzco", EmptyBigNumId());
}

bool CWalletDB::EraseZerocoinSpendSerialEntry(const CBigNum& serialEntry)
{
    return Erase(std::make_pair(std::string("zcserial"), serialEntry));
}

std::list<CBigNum> CWalletDB::ListSpentSerials()
{
    std::list<CBigNum> listSerials;
    // Takes the serials from the keys alone and leaves the stored spends undecoded, so the list
    // needs no spend type, unlike ListSpentCoins.
    ScanRecords("ListSpentSerials", "zcserial", EmptyBigNumId(), [&](CDataStream& ssKey, CDataStream&) {
        CBigNum bnSerial;
        ssKey >> bnSerial;
        listSerials.push_back(bnSerial);
    });
    return listSerials;
}

bool CWalletDB::ReadSeedHash(uint256& hashSeed)
{
    return Read(std::string("seedhash"), hashSeed);
}

bool CWalletDB::WriteSeedHash(const uint256& hashSeed)
{
    return Write(std::string("seedhash"), hashSeed);
}

bool CWalletDB::WriteZZELQSeed(const uint256& hashSeed, const LockedByteVector& vchSeed)
{
    // True only when the transaction is opened here. If the caller already has one open, both
    // writes join it, and committing or aborting it stays with the caller.
    const bool fOwnTxn = !HasTxn() && BeginTxn();
    if (!Write(std::make_pair(std::string("dzs"), hashSeed), vchSeed)) {
        if (fOwnTxn)
            AbortTxn();
        return LogError("%s: failed to write seed", "WriteZZELQSeed");
    }
    // The hash follows its seed, and a failure of either write aborts a transaction opened here,
    // so the current hash is not moved to a seed that failed to store.
    if (!WriteSeedHash(hashSeed)) {
        if (fOwnTxn)
            AbortTxn();
        return LogError("%s: failed to write current seed hash", "WriteZZELQSeed");
    }
    if (fOwnTxn && !CommitTxn())
        return LogError("%s: failed to commit the seed", "WriteZZELQSeed");
    // The seed is the root of every deterministic zerocoin: into the log files at once.
    walletDbEnv.FlushLogToDisk();
    return true;
}

bool CWalletDB::ReadZZELQSeed(const uint256& hashSeed, LockedByteVector& vchSeed)
{
    return Read(std::make_pair(std::string("dzs"), hashSeed), vchSeed);
}

bool CWalletDB::ReadLegacyZZELQSeed(uint256& seed)
{
    // The key is the bare string "dzs" with no hash after it, so this record is distinct from
    // those of WriteZZELQSeed, and its value is a plain uint256.
    return Read(std::string("dzs"), seed);
}

bool CWalletDB::EraseLegacyZZELQSeed()
{
    return Erase(std::string("dzs"));
}

bool CWalletDB::WriteZZELQCount(const uint32_t& nCount)
{
    return Write(std::string("dzc"), nCount);
}

bool CWalletDB::ReadZZELQCount(uint32_t& nCount)
{
    return Read(std::string("dzc"), nCount);
}

bool CWalletDB::WriteMintPoolPair(const uint256& hashMasterSeed, const uint256& hashPubcoin, const uint32_t& nCount)
{
    // The value is the master seed hash followed by the count; MapMintPool reads the two fields
    // back in this order, so both must change together.
    return Write(std::make_pair(std::string("mintpool"), hashPubcoin), std::make_pair(hashMasterSeed, nCount));
}

std::map<uint256, std::vector<std::pair<uint256, uint32_t>>> CWalletDB::MapMintPool()
{
    std::map<uint256, std::vector<std::pair<uint256, uint32_t>>> mapPool;
    ScanRecords("MapMintPool", "mintpool", ZeroHashId(), [&](CDataStream& ssKey, CDataStream& ssValue) {
        uint256 hashPubcoin;
        ssKey >> hashPubcoin;
        uint256 hashMasterSeed;
        uint32_t nCount;
        ssValue >> hashMasterSeed >> nCount;
        // Regroups records keyed by pubcoin under their master seed. Entries keep the key order of
        // the walk, not the count order: coins c1 and c2 of seed A with counts 5 and 2 give A:
        // (c1, 5), (c2, 2).
        mapPool[hashMasterSeed].push_back(std::make_pair(hashPubcoin, nCount));
    });
    return mapPool;
}

bool CWalletDB::WriteAutoConvertKey(const CBase58Address& address)
{
    CKeyID keyID;
    // An address that yields no key id is refused before anything is written.
    if (!address.GetKeyID(keyID))
        return false;
    // The key id makes the record unique per key; the address text is stored as the value because
    // the loader rebuilds the address from it.
    return Write(std::make_pair(std::string("automint"), keyID), address.ToString());
}

void CWalletDB::LoadAutoConvertKeys(std::set<CBase58Address>& setAddresses)
{
    setAddresses.clear();
    // The last argument makes a key whose type cannot be read end the walk quietly, with the
    // addresses found so far kept. Other scan errors still throw, after the set has been cleared.
    ScanRecords(
        "LoadAutoConvertKeys", "automint", std::vector<unsigned char>(20, 0),
        [&](CDataStream&, CDataStream& ssValue) {
            std::string strAddress;
            ssValue >> strAddress;
            setAddresses.insert(CBase58Address(strAddress));
        },
        " : error scanning DB", true);
}

bool CWalletDB::ErasePrecompute(const uint256& hashSerial)
{
    return Erase(std::make_pair(std::string("precompute"), hashSerial));
}

void CWalletDB::LoadPrecomputes(std::set<uint256>& setHashes)
{
    // Adds to the caller's set without clearing it first, unlike LoadAutoConvertKeys. Only the key
    // is decoded, not the precompute itself.
    ScanRecords(
        "LoadPrecomputes", "precompute", ZeroHashId(),
        [&](CDataStream& ssKey, CDataStream&) {
            uint256 hashSerial;
            ssKey >> hashSerial;
            setHashes.insert(hashSerial);
        },
        " : error scanning precompute DB");
}

void CWalletDB::EraseAllPrecomputes()
{
    std::set<uint256> setHashes;
    // All hashes are gathered first, so the cursor is closed before the first erase and no record
    // vanishes under a running walk. A failed walk throws before anything is erased.
    LoadPrecomputes(setHashes);
    for (const uint256& hash : setHashes)
        ErasePrecompute(hash);
}
