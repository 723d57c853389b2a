/*
 * Derives the wallet's zerocoin mints from one master seed and a running count, so that a mint's
 * secrets can be computed again at need instead of being stored. Seed and count give a 64-byte
 * mint seed, and that gives key, serial, randomness and coin value. SetMasterSeed must succeed
 * before anything can be derived; it also restores the last used count, from which new mints and
 * the pool go on. The pool holds coin values worked out ahead of that count, by which mints of
 * this seed are recognised. Generating a mint does not use up its count: the caller raises it.
 */
#include "wallet/zzelqwallet.h"

#include "chainparams.h"
#include "crypto/sha512.h"
#include "hash.h"
#include "key.h"
#include "logging.h"
#include "shutdown.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/coin.h"
#include "zerocoin/fixedbasepow.h"
#include "zerocoin/params.h"
#include "zerocoin/serialnumber.h"
#include "zerocoin/smallprimes.h"
#include "zerocoindb.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace {

const int COIN_VALUE_PRIME_ROUNDS = 15;
/** Counts the pool holds ahead of the last used one. */
const uint32_t MINT_POOL_LOOKAHEAD = 20;

const zerocoin::ZerocoinParams* ActiveZerocoinParams()
{
    return Params().GetZerocoinParams(false);
}

// Anything but 32 bytes, such as the empty vector of a wallet without a seed, gives the null
// value.
uint256 SeedFromLocked(const LockedByteVector& vch)
{
    uint256 seed;
    if (vch.size() == 32)
        std::copy(vch.begin(), vch.end(), seed.begin());
    return seed;
}

/** The double SHA-256 of 32 bytes, into locked memory. */
LockedByteVector HashLocked(const unsigned char* pch, size_t nLen)
{
    const uint256 hash = Hash(pch, pch + nLen);
    LockedByteVector vch(hash.begin(), hash.end());
    uint256 wipe = hash;
    WipeMemory(wipe.begin(), 32);
    return vch;
}

/** The powers of the commitment group's h for the derivation's randomness and steps (all
 *  below 2^256), or null for a parameter set other than the active one. */
const zerocoin::FixedBasePowTable* PowersOfH(const zerocoin::ZerocoinParams* params)
{
    // Function-local static: built on first use from the active parameter set (concurrent
    // first calls wait for the one build), read-only afterwards, public values only; never
    // reset (it depends on nothing a test changes).
    static const zerocoin::FixedBasePowTable table(ActiveZerocoinParams()->coinCommitmentGroup.h,
                                                   ActiveZerocoinParams()->coinCommitmentGroup.modulus, 256);
    return params == ActiveZerocoinParams() ? &table : nullptr;
}

} // namespace

uint256 ZerocoinSeedHash(const uint256& seed)
{
    return Hash(seed.begin(), seed.end());
}

// The tests run from cheap to costly: range, small divisors, then the probable-prime test. The
// mint derivation calls this for each candidate, and most candidates fail.
bool IsAcceptableCoinValue(const zerocoin::ZerocoinParams* params, const CBigNum& bnValue)
{
    const zerocoin::AccumulatorParams& acc = params->accumulatorParams;
    // The trial division refuses only composites, so the answer is the probable-prime test's.
    return acc.coinValueLowerBound <= bnValue && bnValue <= acc.coinValueUpperBound &&
           !zerocoin::HasSmallPrimeFactor(bnValue) && bnValue.IsPrime(COIN_VALUE_PRIME_ROUNDS);
}

// Appends the count to the master seed and hashes the result twice with SHA-512. Byte order, width
// and both rounds are part of what a seed means: a change to any of them would give other mints
// for the same counts, and recorded ones could no longer be regenerated.
LockedByteVector DeriveMintSeedFrom(const LockedByteVector& vchMasterSeed, uint32_t nCount)
{
    LockedByteVector vchPreimage(vchMasterSeed.begin(), vchMasterSeed.end());
    // Lowest byte first: count 258 is appended as 2, 1, 0, 0.
    for (int i = 0; i < 4; i++)
        vchPreimage.push_back(static_cast<unsigned char>(nCount >> (8 * i)));
    LockedByteVector vchFirst(CSHA512::OUTPUT_SIZE);
    CSHA512().Write(vchPreimage.data(), vchPreimage.size()).Finalize(vchFirst.data());
    LockedByteVector vchMintSeed(CSHA512::OUTPUT_SIZE);
    CSHA512().Write(vchFirst.data(), vchFirst.size()).Finalize(vchMintSeed.data());
    return vchMintSeed;
}

// Depends on nothing but its arguments, so the same mint seed gives the same coin each time. The
// first 32 bytes lead to key and serial, the last 32 to the randomness. At the end bnValue is
// g^serial * h^randomness mod p, and the search below keeps that true at each step.
void DeriveMintSecretsFrom(const zerocoin::ZerocoinParams* params, const LockedByteVector& vchMintSeed,
                           CBigNum& bnValue, CBigNum& bnSerial, CBigNum& bnRandomness, CKey& key)
{
    // Key and serial: hash the first half until the key's serial fits the version marker.
    LockedByteVector vchKey(vchMintSeed.begin(), vchMintSeed.begin() + 32);
    while (true) {
        // The half is hashed before its first use as well, and each refused key is replaced by the
        // hash of itself, so the sequence of tries is fixed by the seed.
        vchKey = HashLocked(vchKey.data(), vchKey.size());
        uint256 privkey = SeedFromLocked(vchKey);
        const bool fAccepted = GenerateSerialKeyPair(privkey, key, bnSerial);
        // Wiped on every round, refused or not; the accepted key lives on in key.
        WipeMemory(privkey.begin(), 32);
        if (fAccepted)
            break;
    }

    const zerocoin::IntegerGroupParams& group = params->coinCommitmentGroup;
    const CBigNum& p = group.modulus;
    // Each candidate of the search costs a power of h; the table's are the same values.
    const zerocoin::FixedBasePowTable* pPowersOfH = PowersOfH(params);
    auto powH = [&](const CBigNum& e) { return pPowersOfH ? pPowersOfH->Pow(e) : group.h.PowMod(e, p); };
    const LockedByteVector vchRandomSeed(vchMintSeed.begin() + 32, vchMintSeed.end());
    {
        uint256 hashRandom = Hash(vchRandomSeed.begin(), vchRandomSeed.end());
        // Exponents of h count modulo the group order, so the reduction leaves the power
        // unchanged.
        bnRandomness = CBigNum(hashRandom) % group.groupOrder;
        WipeMemory(hashRandom.begin(), 32);
    }
    bnValue = group.g.PowMod(bnSerial, p).MulMod(powH(bnRandomness), p);

    // Move the randomness until the value is a prime in range; the counter starts at 1.
    LockedByteVector vchStep(vchRandomSeed.begin(), vchRandomSeed.end());
    // The second half of the mint seed followed by a 32-byte counter that starts at zero and is
    // raised before each hash.
    vchStep.resize(64, 0);
    while (!IsAcceptableCoinValue(params, bnValue)) {
        // Adds one to the counter, lowest byte first, going on to the next byte only when one
        // wraps to 0: after 255, byte 32 becomes 0 and byte 33 becomes 1.
        for (size_t i = 32; i < 64 && ++vchStep[i] == 0; i++) {
        }
        uint256 hashStep = Hash(vchStep.begin(), vchStep.end());
        const CBigNum bnStep(hashStep);
        WipeMemory(hashStep.begin(), 32);
        // Randomness and value must move together. Adding the step to the exponent equals
        // multiplying the value by h^step, so the costly power of g is not computed again and the
        // serial stays the same.
        bnRandomness = (bnRandomness + bnStep) % group.groupOrder;
        bnValue = bnValue.MulMod(powH(bnStep), p);
    }
}

// Shared by the derivation here and by the tracker's index of plain mints, so both kinds of mint
// get their stake hash in the same way.
uint256 SerialStakeHash(const CBigNum& bnSerial)
{
    const uint256 hashSerial = bnSerial.GetUint256();
    return Hash(hashSerial.begin(), hashSerial.end());
}

// Finds the seed in one of three places: an old-style record in the wallet file, a new random key
// on the first run, or the wallet's key store under the recorded seed hash. On several paths the
// object is left without a seed, so users check HasSeed rather than rely on construction.
CzZELQWallet::CzZELQWallet(CWallet& walletIn)
    : wallet(walletIn), strWalletFile(walletIn.strWalletFile), nCountLastUsed(0)
{
    uint256 hashSeed;
    bool fFirstRun = true;
    uint256 seed;
    try {
        CWalletDB walletdb(strWalletFile);
        fFirstRun = !walletdb.ReadSeedHash(hashSeed);
        uint256 seedLegacy;
        if (fFirstRun && walletdb.ReadLegacyZZELQSeed(seedLegacy) && !(seedLegacy == uint256())) {
            seed = seedLegacy;
            hashSeed = ZerocoinSeedHash(seedLegacy);
            if (wallet.AddDeterministicSeed(seedLegacy)) {
                if (walletdb.EraseLegacyZZELQSeed()) {
                    LogFormatted("%s: Updated zZELQ seed databasing\n", "CzZELQWallet");
                    fFirstRun = false;
                } else {
                    LogFormatted("%s: failed to remove old zzelq seed\n", "CzZELQWallet");
                }
            }
            WipeMemory(seedLegacy.begin(), 32);
        }
    } catch (const std::exception& e) {
        LogFormatted("%s: %s\n", "CzZELQWallet", e.what());
        WipeMemory(seed.begin(), 32);
        return;
    }

    // A locked wallet can neither give out nor store a seed. The overload that takes a key store
    // sets it later, when the wallet is unlocked.
    if (wallet.IsCrypted() && wallet.IsLocked()) {
        WipeMemory(seed.begin(), 32);
        return;
    }

    if (fFirstRun) {
        CKey key;
        // A fresh private key serves as the seed. Only its hash is logged.
        key.MakeNewKey(true);
        seed = key.GetPrivKeyAs256();
        LogFormatted("%s: first run of zzelq wallet detected, new seed generated. Seedhash=%s\n", "CzZELQWallet",
                     ZerocoinSeedHash(seed).GetHex());
    } else if ((seed == uint256()) && !wallet.GetDeterministicSeed(hashSeed, seed)) {
        LogFormatted("%s: failed to get deterministic seed for hashseed %s\n", "CzZELQWallet", hashSeed.GetHex());
        return;
    }

    // false keeps the stored count, so new mints go on after the earlier ones.
    if (!SetMasterSeed(seed, false))
        LogFormatted("%s: failed to save deterministic seed for hashseed %s\n", "CzZELQWallet", hashSeed.GetHex());
    WipeMemory(seed.begin(), 32);
    // Has to follow SetMasterSeed, which settles nCountLastUsed; the pool begins at that count.
    mintPool = CMintPool(nCountLastUsed);
}

CzZELQWallet::~CzZELQWallet() {}

bool CzZELQWallet::SetMasterSeed(CCryptoKeyStore&, const uint256& seed, bool fResetCount)
{
    // The unlock path: without this the pool would stay empty until the next generation,
    // and mints of this seed in later blocks would go unrecognised.
    if (!SetMasterSeed(seed, fResetCount))
        return false;
    // Stored pairs come first: GenerateMintPool skips counts the pool already has, and each one
    // skipped saves a prime search.
    LoadPoolFromWallet();
    GenerateMintPool();
    return true;
}

bool CzZELQWallet::SetMasterSeed(const uint256& seed, bool fResetCount)
{
    // Mints of the zero seed would be spendable by anyone.
    if (seed == uint256())
        return LogError("%s: refusing the zero seed", "SetMasterSeed");
    if (wallet.IsCrypted() && wallet.IsLocked())
        return false;
    if (!wallet.AddDeterministicSeed(seed))
        return LogError("%s: failed to set master seed.", "SetMasterSeed");

    const uint256 hashSeed = ZerocoinSeedHash(seed);
    uint32_t nCount = 0;
    try {
        CWalletDB walletdb(strWalletFile);
        uint32_t nStored = 0;
        if (!fResetCount && !walletdb.ReadZZELQCount(nStored))
            nStored = 0;
        // A seed used before (restored, or set again) must never hand out a count twice.
        nCount = std::max(nStored, HighestRecordedCount(hashSeed));
        // With 40 stored and 57 the highest count on record, 57 is written and the next mint gets
        // 58. A reset writes even when the result is 0, or the old count would stay on disk and
        // return at the next start.
        if ((fResetCount || nCount != nStored) && !walletdb.WriteZZELQCount(nCount))
            return LogError("%s: failed to write the count", "SetMasterSeed");
    } catch (const std::exception& e) {
        return LogError("%s: %s", "SetMasterSeed", e.what());
    }

    // The members change only after the count is on disk, so an error above leaves the previous
    // seed, count and pool in use.
    vchMasterSeed.assign(seed.begin(), seed.end());
    hashSeedMaster = hashSeed;
    nCountLastUsed = nCount;
    // The entries belong to the seed that was set before and say nothing about this one.
    mintPool.Clear();
    return true;
}

void CzZELQWallet::ClearSeed()
{
    // Swapping hands the old buffer to a temporary that is destroyed at the end of the statement;
    // clear() would keep the memory allocated.
    LockedByteVector().swap(vchMasterSeed);
    hashSeedMaster = uint256();
}

bool CzZELQWallet::HasSeed() const
{
    return vchMasterSeed.size() == 32;
}

// The result is a plain copy of the secret outside locked memory, so the caller should wipe it
// after use, as the constructor does with its own.
uint256 CzZELQWallet::GetMasterSeed() const
{
    return SeedFromLocked(vchMasterSeed);
}

uint32_t CzZELQWallet::HighestRecordedCount(const uint256& hashSeed) const
{
    CWalletDB walletdb(strWalletFile);
    uint32_t nHighest = 0;
    // Archived mints count too: their serials were derived from this seed, and using their counts
    // again would give the same coins.
    for (const auto& listMints : {walletdb.ListDeterministicMints(), walletdb.ListArchivedDeterministicMints()}) {
        for (const CDeterministicMint& dMint : listMints) {
            if (dMint.GetSeedHash() == hashSeed)
                nHighest = std::max(nHighest, dMint.GetCount());
        }
    }
    return nHighest;
}

void CzZELQWallet::GetCounts(uint32_t& nCount, uint32_t& nCountLastGenerated) const
{
    // The next count to be used, not the last one.
    nCount = nCountLastUsed + 1;
    nCountLastGenerated = mintPool.CountOfLastGenerated();
}

bool CzZELQWallet::IncrementCount()
{
    // At the largest value the sum would wrap to 0, which RaiseCount would take as already reached
    // and report as a success.
    if (nCountLastUsed == std::numeric_limits<uint32_t>::max())
        return LogError("%s: the count is exhausted", "IncrementCount");
    return RaiseCount(nCountLastUsed + 1);
}

bool CzZELQWallet::RaiseCount(uint32_t nCount)
{
    // The count only goes up; a lower or equal one is a success with nothing written.
    if (nCount <= nCountLastUsed)
        return true;
    try {
        // Disk before memory: if the write fails, the wallet does not go on from a count it would
        // forget at the next start.
        if (!CWalletDB(strWalletFile).WriteZZELQCount(nCount))
            return LogError("%s: failed to write count %d", "RaiseCount", nCount);
    } catch (const std::exception& e) {
        return LogError("%s: %s", "RaiseCount", e.what());
    }
    nCountLastUsed = nCount;
    return true;
}

// False for every mint while no seed is set, whatever seed hash it carries.
bool CzZELQWallet::MatchesSeed(const CDeterministicMint& dMint) const
{
    return HasSeed() && dMint.GetSeedHash() == hashSeedMaster;
}

LockedByteVector CzZELQWallet::DeriveMintSeed(uint32_t nCount) const
{
    return DeriveMintSeedFrom(vchMasterSeed, nCount);
}

void CzZELQWallet::DeriveMintSecrets(const LockedByteVector& vchMintSeed, CBigNum& bnValue, CBigNum& bnSerial,
                                     CBigNum& bnRandomness, CKey& key) const
{
    DeriveMintSecretsFrom(ActiveZerocoinParams(), vchMintSeed, bnValue, bnSerial, bnRandomness, key);
}

// Builds the full coin and its storable record for one count. The denomination plays no part in
// the secrets, so one count gives the same serial for each denomination and must serve for a
// single coin.
bool CzZELQWallet::DeriveDeterministicMint(uint32_t nCount, ZerocoinDenomination denom, zerocoin::PrivateCoin& coin,
                                           CDeterministicMint& dMint) const
{
    if (!HasSeed())
        return LogError("%s: no seed", "DeriveDeterministicMint");
    CBigNum bnValue;
    CBigNum bnSerial;
    CBigNum bnRandomness;
    CKey key;
    DeriveMintSecrets(DeriveMintSeed(nCount), bnValue, bnSerial, bnRandomness, key);

    coin = zerocoin::PrivateCoin(ActiveZerocoinParams(), denom, bnSerial, bnRandomness);
    coin.SetPrivKey(key.GetPrivKey());
    coin.SetVersion(2);

    // The record holds hashes, the count and the seed hash but no secret; RegenerateMint goes from
    // these back to the coin. Transaction, height and used state are left for the caller to fill
    // in.
    dMint = CDeterministicMint(coin.GetVersion(), nCount, hashSeedMaster, ZerocoinValueHash(bnSerial),
                               GetPubCoinHash(bnValue), SerialStakeHash(bnSerial));
    dMint.SetDenomination(denom);
    return true;
}

// Does not advance the count: two calls in a row return the same coin. The caller raises the count
// once it uses the mint.
bool CzZELQWallet::GenerateNextMint(ZerocoinDenomination denom, zerocoin::PrivateCoin& coin,
                                    CDeterministicMint& dMint) const
{
    if (nCountLastUsed == std::numeric_limits<uint32_t>::max())
        return LogError("%s: the count is exhausted", "GenerateNextMint");
    return DeriveDeterministicMint(nCountLastUsed + 1, denom, coin, dMint);
}

void CzZELQWallet::GenerateMintPool(uint32_t nCountStart, uint32_t nCountsToAdd)
{
    if (!HasSeed())
        return;
    if (nCountStart == 0 && nCountLastUsed == std::numeric_limits<uint32_t>::max())
        return;
    // Zero means the default for both arguments. With 7 as the last used count, a call without
    // values covers counts 8 to 27.
    const uint32_t nFirst = nCountStart != 0 ? nCountStart : nCountLastUsed + 1;
    // In 64 bits: a range past the last count derives nothing.
    const uint64_t nEnd = static_cast<uint64_t>(nFirst) + (nCountsToAdd != 0 ? nCountsToAdd : MINT_POOL_LOOKAHEAD);
    const uint32_t nStop = nEnd > std::numeric_limits<uint32_t>::max() ? nFirst : static_cast<uint32_t>(nEnd);
    LogFormatted("%s : n=%d nStop=%d\n", "GenerateMintPool", nFirst, static_cast<int64_t>(nStop) - 1);

    // One handle for the whole range: a handle that wrote syncs the log when it closes,
    // which would cost a disk sync per count.
    std::unique_ptr<CWalletDB> pwalletdb;
    try {
        pwalletdb.reset(new CWalletDB(strWalletFile));
    } catch (const std::exception& e) {
        // Without a handle the loop still fills the pool in memory; only the stored pairs are
        // missing, and those counts are derived again after a restart.
        LogFormatted("%s: %s\n", "GenerateMintPool", e.what());
    }
    for (uint32_t i = nFirst; i < nStop; ++i) {
        // Each count costs a prime search, so shutdown is checked on every round. What has been
        // derived so far stays in the pool.
        if (ShutdownRequested())
            return;
        if (mintPool.HasCount(i))
            continue;
        CBigNum bnValue;
        CBigNum bnSerial;
        CBigNum bnRandomness;
        CKey key;
        DeriveMintSecrets(DeriveMintSeed(i), bnValue, bnSerial, bnRandomness, key);
        mintPool.Add(bnValue, i);
        // Filed under the seed hash, which LoadPoolFromWallet uses to pick out the pairs of the
        // current seed.
        if (pwalletdb)
            pwalletdb->WriteMintPoolPair(hashSeedMaster, GetPubCoinHash(bnValue), i);
        LogFormatted("%s : %s count=%d\n", "GenerateMintPool", bnValue.GetHex().substr(0, 6), i);
    }
}

// Every path returns true, even a failed read: the stored pairs only save work, and
// GenerateMintPool can derive them again.
bool CzZELQWallet::LoadPoolFromWallet()
{
    if (!HasSeed())
        return true;
    std::map<uint256, std::vector<std::pair<uint256, uint32_t>>> mapPool;
    try {
        mapPool = CWalletDB(strWalletFile).MapMintPool();
    } catch (const std::exception& e) {
        LogFormatted("%s: %s\n", "LoadPoolFromWallet", e.what());
        return true;
    }
    auto it = mapPool.find(hashSeedMaster);
    if (it != mapPool.end()) {
        for (const MintPoolEntry& entry : it->second)
            mintPool.Add(entry, false);
    }
    return true;
}

void CzZELQWallet::AddPoolEntry(const MintPoolEntry& entry, bool fVerbose)
{
    mintPool.Add(entry, fVerbose);
}

void CzZELQWallet::RemovePoolEntries(const std::list<uint256>& listHashes)
{
    for (const uint256& hash : listHashes)
        mintPool.Remove(hash);
}

// Derives the secrets again from the recorded count and checks them against the recorded hashes
// before handing them out. Use mint only when the result is true, because the value is set before
// the serial has been checked.
bool CzZELQWallet::RegenerateMint(const CDeterministicMint& dMint, CZerocoinMint& mint) const
{
    if (!MatchesSeed(dMint))
        return LogError("%s: master seed does not match!\ndmint:\n %s \nhashSeed: %s", "RegenerateMint",
                        dMint.ToString(), hashSeedMaster.GetHex());
    // Only a holder: the derivation assigns a complete new coin to it.
    zerocoin::PrivateCoin coin(ActiveZerocoinParams(), dMint.GetDenomination(), false);
    CDeterministicMint dMintDerived;
    if (!DeriveDeterministicMint(dMint.GetCount(), dMint.GetDenomination(), coin, dMintDerived))
        return false;
    const CBigNum& bnValue = coin.GetPublicCoin().GetValue();
    if (GetPubCoinHash(bnValue) != dMint.GetPubcoinHash())
        return LogError("%s: failed to correctly generate mint, pubcoin hash mismatch", "RegenerateMint");
    mint.SetValue(bnValue);
    if (ZerocoinValueHash(coin.GetSerialNumber()) != dMint.GetSerialHash())
        return LogError("%s: failed to correctly generate mint, serial hash mismatch", "RegenerateMint");
    mint.SetSerialNumber(coin.GetSerialNumber());
    mint.SetRandomness(coin.GetRandomness());
    mint.SetPrivKey(coin.GetPrivKey());
    mint.SetVersion(2);
    mint.SetDenomination(dMint.GetDenomination());
    // Used flag, transaction and height are history that the seed cannot give, so they come from
    // the record.
    mint.SetUsed(dMint.IsUsed());
    mint.SetTxHash(dMint.GetTxHash());
    mint.SetHeight(dMint.GetHeight());
    return true;
}

// Lets the tracker's status update tell a mint that is waiting from one that is gone: a
// transaction the wallet has at depth 0 is in no main-chain block, and its mint is not archived.
bool CzZELQWallet::HoldsPendingTransaction(const uint256& txid) const
{
    LOCK(wallet.cs_wallet);
    const auto it = wallet.mapWallet.find(txid);
    const CBlockIndex* pindex = nullptr;
    return it != wallet.mapWallet.end() && it->second.GetDepthInMainChainInternal(pindex) == 0;
}
