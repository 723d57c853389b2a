/*
 * Judges a wallet record by decoding it, without opening a wallet or a file. CheckWalletRecord
 * reads the type string from the key, finds that type in the table from Layouts and runs its check
 * over the rest of both streams. The helpers and checks report failure by throwing, which
 * CheckWalletRecord turns into false with a reason. Every read consumes bytes, so whatever remains
 * afterwards is a tail, and the table says which types may have one in the value. The two type
 * predicates work on the type string alone, and the salvage uses them to choose what to keep.
 */
#include "wallet/walletrecordcheck.h"

#include "hash.h"
#include "key.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/script.h"
#include "uint256.h"
#include "wallet/accountingentry.h"
#include "wallet/crypter.h"
#include "wallet/deterministicmint.h"
#include "wallet/keyrecords.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/bignum.h"

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

typedef std::map<std::string, std::string> StringMap;

/** A transaction with its block link, as a wallet transaction stores it (and each entry of
 *  its always-empty list of merkle transactions). */
uint256 ReadMerkleTx(CDataStream& ss)
{
    CTransaction tx;
    ss >> tx;
    uint256 hashBlock;
    std::vector<uint256> vMerkleBranch;
    int32_t nIndex;
    // The block link is read just to move the stream past it; the caller needs nothing but the
    // hash, computed from the transaction as decoded.
    ss >> hashBlock >> vMerkleBranch >> nIndex;
    return tx.GetHash();
}

void ReadWalletTx(CDataStream& ss, const uint256& hash)
{
    if (ReadMerkleTx(ss) != hash)
        throw std::runtime_error("transaction does not match its hash");
    const uint64_t nPrev = ReadCompactSize(ss);
    // The count comes from a possibly damaged file. A count that is too large ends in a throw once
    // the stream runs out, so it needs no limit of its own.
    for (uint64_t i = 0; i < nPrev; i++)
        ReadMerkleTx(ss);
    StringMap mapValue;
    std::vector<std::pair<std::string, std::string>> vOrderForm;
    uint32_t fTimeReceivedIsTxTime, nTimeReceived;
    bool fFromMe, fSpent;
    // These values are thrown away too, but they must be read in stored order and in full, or the
    // leftover check would reject an intact record.
    ss >> mapValue >> vOrderForm >> fTimeReceivedIsTxTime >> nTimeReceived >> fFromMe >> fSpent;
}

void ReadTxRecord(CDataStream& ssKey, CDataStream& ssValue)
{
    uint256 hash;
    ssKey >> hash;
    ReadWalletTx(ssValue, hash);
}

CPubKey ReadValidPubKey(CDataStream& ss)
{
    CPubKey vchPubKey;
    ss >> vchPubKey;
    // Decoding alone accepts bytes of the right length; this also requires them to be a point on
    // the curve, which is what needs the secp256k1 context.
    if (!vchPubKey.IsFullyValid())
        throw std::runtime_error("invalid public key");
    return vchPubKey;
}

// Catches a pair in which each half decodes but the two do not belong together, as when parts of
// different records end up side by side.
void CheckPrivKey(const CPrivKey& vchPrivKey, const CPubKey& vchPubKey)
{
    CKey key;
    if (!key.LoadWithPubKey(vchPrivKey, vchPubKey, false))
        throw std::runtime_error("private key does not match its public key");
}

// Decodes one field and drops it. The gain is the side effect: the stream moves on by that field,
// or throws when the bytes run short, so a check calls this once per field in stored order.
template <typename T>
void ReadAs(CDataStream& ss)
{
    T value;
    ss >> value;
}

/** Checks one type: reads the id fields from the key stream and the value; what may be
 *  left over is said by the flag. */
struct RecordLayout {
    // The key stream arrives with the type string already consumed. A check throws on bad data and
    // may leave bytes behind, which CheckWalletRecord judges afterwards.
    std::function<void(CDataStream& ssKey, CDataStream& ssValue)> check;
    // Concerns the value alone; bytes left in the key are an error for every type.
    bool fValueMayHaveTail;
};

const std::map<std::string, RecordLayout>& Layouts()
{
    // Built on the first call and shared by later ones. CheckWalletRecord compares an iterator
    // from one call with end() from another, which is valid only because both refer to this same
    // map.
    static const std::map<std::string, RecordLayout> mapLayouts = {
        {"name", {[](CDataStream& k, CDataStream& v) { ReadAs<std::string>(k); ReadAs<std::string>(v); }, false}},
        {"purpose", {[](CDataStream& k, CDataStream& v) { ReadAs<std::string>(k); ReadAs<std::string>(v); }, false}},
        {"destdata",
         {[](CDataStream& k, CDataStream& v) {
              ReadAs<std::string>(k);
              ReadAs<std::string>(k);
              ReadAs<std::string>(v);
          },
          false}},
        {"tx", {ReadTxRecord, false}},
        // A zap's kept copy: the record as it was.
        {"zappedtx", {ReadTxRecord, false}},
        {"zapmode", {[](CDataStream&, CDataStream& v) { ReadAs<int32_t>(v); }, false}},
        {"acentry",
         {[](CDataStream& k, CDataStream& v) {
              ReadAs<std::string>(k);
              ReadAs<uint64_t>(k);
              ReadAs<CAccountingEntry>(v);
          },
          false}},
        {"acc", {[](CDataStream& k, CDataStream& v) { ReadAs<std::string>(k); ReadAs<CAccount>(v); }, false}},
        {"key",
         {[](CDataStream& k, CDataStream& v) {
              const CPubKey vchPubKey = ReadValidPubKey(k);
              CPrivKey vchPrivKey;
              v >> vchPrivKey;
              // Old records end after the private key.
              if (!v.empty()) {
                  uint256 hash;
                  // A partial checksum fails as well: 5 trailing bytes throw here, while 40 give a
                  // 32-byte hash and 8 bytes that are rejected as left over.
                  v >> hash;
                  // The checksum covers the public key followed by the private key, in that order.
                  // The joined copy holds the secret, hence the locked vector.
                  LockedByteVector vchKey(vchPubKey.begin(), vchPubKey.end());
                  vchKey.insert(vchKey.end(), vchPrivKey.begin(), vchPrivKey.end());
                  if (Hash(vchKey.begin(), vchKey.end()) != hash)
                      throw std::runtime_error("checksum mismatch");
              }
              // Runs with or without a checksum, so an old record is still tested against its
              // public key.
              CheckPrivKey(vchPrivKey, vchPubKey);
          },
          false}},
        {"wkey",
         {[](CDataStream& k, CDataStream& v) {
              const CPubKey vchPubKey = ReadValidPubKey(k);
              CWalletKey wkey;
              v >> wkey;
              CheckPrivKey(wkey.vchPrivKey, vchPubKey);
          },
          false}},
        {"ckey",
         {[](CDataStream& k, CDataStream& v) {
              ReadValidPubKey(k);
              std::vector<unsigned char> vchCrypted;
              v >> vchCrypted;
              // Without the master key only the shape can be tested: 48 bytes pass and 50 fail.
              // Empty has its own test because 0 % 16 is 0.
              if (vchCrypted.empty() || vchCrypted.size() % 16 != 0)
                  throw std::runtime_error("encrypted secret is not whole blocks");
          },
          false}},
        {"keymeta", {[](CDataStream& k, CDataStream& v) { ReadValidPubKey(k); ReadAs<CKeyMetadata>(v); }, false}},
        {"mkey",
         {[](CDataStream& k, CDataStream& v) {
              ReadAs<uint32_t>(k);
              CMasterKey mkey;
              v >> mkey;
              // Both vectors carry their own length and would decode at any size, so the sizes are
              // compared here; whether the contents are right shows only with the pass phrase.
              if (mkey.vchSalt.size() != WALLET_CRYPTO_SALT_SIZE || mkey.vchCryptedKey.size() != 48)
                  throw std::runtime_error("master key of the wrong size");
          },
          false}},
        {"cscript",
         {[](CDataStream& k, CDataStream& v) {
              uint160 hash;
              k >> hash;
              CScript script;
              v >> script;
              // The script's bytes have no check of their own, so the id in the key is recomputed
              // from them; a changed byte inside an otherwise readable script is found this way.
              if (Hash160(script.begin(), script.end()) != hash)
                  throw std::runtime_error("script does not match its id");
          },
          false}},
        {"watchs", {[](CDataStream& k, CDataStream& v) { ReadAs<CScript>(k); ReadAs<char>(v); }, false}},
        {"multisig", {[](CDataStream& k, CDataStream& v) { ReadAs<CScript>(k); ReadAs<char>(v); }, false}},
        {"pool", {[](CDataStream& k, CDataStream& v) { ReadAs<int64_t>(k); ReadAs<CKeyPool>(v); }, false}},
        {"defaultkey", {[](CDataStream&, CDataStream& v) { ReadAs<CPubKey>(v); }, false}},
        {"bestblock", {[](CDataStream&, CDataStream& v) { ReadAs<CBlockLocator>(v); }, false}},
        {"minversion", {[](CDataStream&, CDataStream& v) { ReadAs<int32_t>(v); }, false}},
        {"version", {[](CDataStream&, CDataStream& v) { ReadAs<int32_t>(v); }, false}},
        {"orderposnext", {[](CDataStream&, CDataStream& v) { ReadAs<int64_t>(v); }, false}},
        {"stakeSplitThreshold", {[](CDataStream&, CDataStream& v) { ReadAs<uint64_t>(v); }, false}},
        {"multisend",
         {[](CDataStream& k, CDataStream& v) {
              ReadAs<uint32_t>(k);
              ReadAs<std::string>(v);
              ReadAs<int32_t>(v);
          },
          false}},
        {"mdisabled", {[](CDataStream& k, CDataStream& v) { ReadAs<uint32_t>(k); ReadAs<std::string>(v); }, false}},
        {"msettingsv2",
         {[](CDataStream&, CDataStream& v) {
              ReadAs<bool>(v);
              ReadAs<bool>(v);
              ReadAs<int32_t>(v);
          },
          false}},
        {"autocombinesettings",
         {[](CDataStream&, CDataStream& v) {
              ReadAs<bool>(v);
              ReadAs<int64_t>(v);
          },
          false}},
        // A mint of a version above 2 leaves its stored key unread.
        {"zerocoin", {[](CDataStream& k, CDataStream& v) { ReadAs<uint256>(k); ReadAs<CZerocoinMint>(v); }, true}},
        {"zco", {[](CDataStream& k, CDataStream& v) { ReadAs<uint256>(k); ReadAs<CZerocoinMint>(v); }, true}},
        {"dzzelq", {[](CDataStream& k, CDataStream& v) { ReadAs<uint256>(k); ReadAs<CDeterministicMint>(v); }, false}},
        {"dzco", {[](CDataStream& k, CDataStream& v) { ReadAs<uint256>(k); ReadAs<CDeterministicMint>(v); }, false}},
        {"zcserial",
         {[](CDataStream& k, CDataStream& v) {
              ReadAs<CBigNum>(k);
              ReadAs<CBigNum>(v);
              ReadAs<uint256>(v);
              ReadAs<CBigNum>(v);
              ReadAs<int32_t>(v);
              ReadAs<uint32_t>(v);
          },
          false}},
        {"mintpool",
         {[](CDataStream& k, CDataStream& v) {
              ReadAs<uint256>(k);
              ReadAs<uint256>(v);
              ReadAs<uint32_t>(v);
          },
          false}},
        {"dzs",
         {[](CDataStream& k, CDataStream& v) {
              // Two forms share this type, and the rest of the key tells them apart. The old one
              // has to return early, because reading a seed hash from its empty key would throw.
              if (k.empty()) {
                  // The old form: the type alone, the 32-byte seed as value.
                  ReadAs<uint256>(v);
                  return;
              }
              uint256 hashSeed;
              k >> hashSeed;
              LockedByteVector vchSeed;
              v >> vchSeed;
              // The length decides how much can be proved: a 32-byte seed must match the hash in
              // the key, a 48-byte one passes on its length alone, and any other length is
              // refused.
              if (vchSeed.size() == 32) {
                  if (Hash(vchSeed.begin(), vchSeed.end()) != hashSeed)
                      throw std::runtime_error("seed does not match its hash");
              } else if (vchSeed.size() != 48) {
                  throw std::runtime_error("seed of the wrong size");
              }
          },
          false}},
        {"seedhash", {[](CDataStream&, CDataStream& v) { ReadAs<uint256>(v); }, false}},
        {"dzc", {[](CDataStream&, CDataStream& v) { ReadAs<uint32_t>(v); }, false}},
        {"automint", {[](CDataStream& k, CDataStream& v) { ReadAs<uint160>(k); ReadAs<std::string>(v); }, false}},
    };
    return mapLayouts;
}

} // namespace

bool IsKeyRecordType(const std::string& strType)
{
    return strType == "key" || strType == "wkey" || strType == "mkey" || strType == "ckey";
}

bool IsKeyOnlySalvageType(const std::string& strType)
{
    static const std::set<std::string> setTypes = {"keymeta", "cscript", "dzs", "seedhash", "dzc",
                                                   "zerocoin", "zco", "dzzelq", "dzco", "mintpool"};
    // The key types come from IsKeyRecordType and are not repeated in the set, so a type added
    // there is kept by a key-only salvage too. The "(unknown type)" placeholder gives false.
    return IsKeyRecordType(strType) || setTypes.count(strType) != 0;
}

// Both streams are taken by value, so decoding does not move the caller's own. On success strErr
// is left as it was.
bool CheckWalletRecord(CDataStream ssKey, CDataStream ssValue, std::string& strType, std::string& strErr)
{
    // Cleared first so that a key without a readable type reports an empty one, which
    // CWalletDB::Recover counts as "(no type)".
    strType.clear();
    std::string strKeyType;
    try {
        ssKey >> strKeyType;
    } catch (const std::exception&) {
        strErr = "no record type";
        return false;
    }
    auto it = Layouts().find(strKeyType);
    if (it == Layouts().end()) {
        // Bytes of another record's value may stand where a key was: never echo them.
        strType = "(unknown type)";
        strErr = "unknown record type";
        return false;
    }
    // Set before the check runs, so a record that fails it is still reported under its type.
    strType = strKeyType;
    try {
        // Running out of bytes and a failed test both arrive as exceptions, and both become the
        // reason text.
        it->second.check(ssKey, ssValue);
    } catch (const std::exception& e) {
        strErr = e.what();
        return false;
    }
    if (!ssKey.empty()) {
        strErr = "key has bytes left over";
        return false;
    }
    // For "version", whose value is a 4-byte integer, 3 bytes already throw in the check, while 6
    // bytes decode and fail here with 2 left over.
    if (!ssValue.empty() && !it->second.fValueMayHaveTail) {
        strErr = "value has bytes left over";
        return false;
    }
    return true;
}
