#include "wallet/rpczerocoinseed.h"

#include "allocators.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "key.h"
#include "logging.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "sync.h"
#include "utilstrencodings.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/coin.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <list>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

CzZELQWallet& RPCZerocoinWallet(CWallet& wallet)
{
    if (wallet.zwalletMain == nullptr)
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: the zerocoin wallet is not loaded");
    return *wallet.zwalletMain;
}

/** A seed of 1 to 64 hexadecimal digits (after blanks and an optional "0x"), read as a
 *  number, so a shorter text has leading zeros; not zero. Anything else in the text is
 *  refused, not read past: a seed cut short at a stray character would be another seed. */
uint256 SeedParam(const UniValue& value)
{
    const LockedString strSeed = SecretParam(value);
    size_t nStart = 0;
    while (nStart < strSeed.size() && (strSeed[nStart] == ' ' || strSeed[nStart] == '\t'))
        nStart++;
    if (strSeed.size() - nStart >= 2 && strSeed[nStart] == '0' &&
        (strSeed[nStart + 1] == 'x' || strSeed[nStart + 1] == 'X'))
        nStart += 2;
    const size_t nDigits = strSeed.size() - nStart;
    if (nDigits < 1 || nDigits > 64 ||
        !std::all_of(strSeed.begin() + nStart, strSeed.end(), [](char c) { return HexDigitValue(c) >= 0; }))
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid seed: 1 to 64 hexadecimal digits expected");
    // The text's last digit is the number's lowest, the low half of the seed's first byte.
    uint256 seed;
    for (size_t i = 0; i < nDigits; i++) {
        const unsigned char nDigit = static_cast<unsigned char>(HexDigitValue(strSeed[strSeed.size() - 1 - i]));
        seed.begin()[i / 2] |= i % 2 == 0 ? nDigit : static_cast<unsigned char>(nDigit << 4);
    }
    if (seed == uint256())
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid seed: the zero seed is refused");
    return seed;
}

/** The derived pool entries of the counts [nStart, nEnd) of one worker. */
void SearchThread(const LockedByteVector& vchSeed, uint64_t nStart, uint64_t nEnd,
                  std::vector<MintPoolEntry>& vEntries)
{
    LogFormatted("%s: start=%d end=%d\n", "SearchThread", nStart, nEnd);
    try {
        const zerocoin::ZerocoinParams* params = Params().GetZerocoinParams(false);
        for (uint64_t i = nStart; i < nEnd; i++) {
            CBigNum bnValue;
            CBigNum bnSerial;
            CBigNum bnRandomness;
            CKey key;
            const uint32_t nCount = static_cast<uint32_t>(i);
            DeriveMintSecretsFrom(params, DeriveMintSeedFrom(vchSeed, nCount), bnValue, bnSerial, bnRandomness, key);
            vEntries.emplace_back(GetPubCoinHash(bnValue), nCount);
        }
    } catch (const std::exception&) {
        LogFormatted("SearchThread() exception\n");
    }
}

} // namespace

UniValue setzzelqseed(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "setzzelqseed \"seed\"\n"
            "\nSet the wallet's deterministic zZELQ seed to a specific value.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments:\n"
            "1. \"seed\"        (string, required) The deterministic zZELQ seed: 1 to 64 hexadecimal digits\n"
            "                 (fewer are read with leading zeros), not all zero, an optional \"0x\" in front\n"
            "\nResult\n"
            "\"success\" : b,  (boolean) Whether the seed was successfully set\n"
            "\nExamples:\n" +
            HelpExampleCli("setzzelqseed", "63f793e7895dd30d99187b35fbfb314a5f91af0add9e0a4e5877036d1e392dd5") +
            HelpExampleRpc("setzzelqseed", "63f793e7895dd30d99187b35fbfb314a5f91af0add9e0a4e5877036d1e392dd5"));

    CWallet& wallet = RPCWallet();
    EnsureWalletIsUnlocked(false);
    uint256 seed = SeedParam(params[0]);
    bool fSuccess;
    {
        LOCK2(cs_main, wallet.cs_wallet);
        fSuccess = RPCZerocoinWallet(wallet).SetMasterSeed(seed, true);
    }
    WipeMemory(seed.begin(), seed.size());
    if (fSuccess)
        RPCZerocoinWallet(wallet).SyncWithChain(true);

    UniValue ret(UniValue::VOBJ);
    ret.pushKV("success", fSuccess);
    return ret;
}

UniValue getzzelqseed(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getzzelqseed\n"
            "\nCheck archived zZELQ list\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nResult\n"
            "\"seed\" : s,  (string) The deterministic zZELQ seed.\n"
            "\nExamples:\n" +
            HelpExampleCli("getzzelqseed", "") + HelpExampleRpc("getzzelqseed", ""));

    CWallet& wallet = RPCWallet();
    EnsureWalletIsUnlocked(false);
    LOCK2(cs_main, wallet.cs_wallet);
    const CzZELQWallet& zwallet = RPCZerocoinWallet(wallet);
    if (!zwallet.HasSeed())
        throw JSONRPCError(RPC_WALLET_ERROR, "Error: the zerocoin wallet has no seed");
    uint256 seed = zwallet.GetMasterSeed();
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("seed", seed.GetHex());
    WipeMemory(seed.begin(), seed.size());
    return ret;
}

UniValue dzzelqstate(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "dzzelqstate\n"
            "\nThe current state of the mintpool of the deterministic zZELQ wallet.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nExamples:\n" +
            HelpExampleCli("mintpoolstatus", "") + HelpExampleRpc("mintpoolstatus", ""));

    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    uint32_t nCount = 0;
    uint32_t nCountLastUsed = 0;
    RPCZerocoinWallet(wallet).GetCounts(nCount, nCountLastUsed);
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("dzzelq_count", static_cast<int64_t>(nCount));
    ret.pushKV("mintpool_count", static_cast<int64_t>(nCountLastUsed));
    return ret;
}

UniValue generatemintlist(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 2)
        throw std::runtime_error(
            "generatemintlist\n"
            "\nShow mints that are derived from the deterministic zZELQ seed.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments\n"
            "1. \"count\"  : n,  (numeric) Which sequential zZELQ to start with.\n"
            "2. \"range\"  : n,  (numeric) How many zZELQ to generate, at most 1000.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"count\": n,\n"
            "    \"value\": \"xxx\",\n"
            "    \"randomness\": \"xxx\",\n"
            "    \"serial\": \"xxx\"\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("generatemintlist", "1, 100") + HelpExampleRpc("generatemintlist", "1, 100"));

    CWallet& wallet = RPCWallet();
    EnsureWalletIsUnlocked(false);
    const int64_t nCount = params[0].get_int();
    const int64_t nRange = params[1].get_int();
    if (nCount < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Count cannot be less than 0");
    if (nRange > MAX_MINT_LIST_RANGE)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Range cannot be more than 1000");
    // In 64 bits: counts past the last one are not derived.
    const int64_t nEnd = std::min<int64_t>(nCount + nRange, int64_t(std::numeric_limits<uint32_t>::max()) + 1);

    LOCK2(cs_main, wallet.cs_wallet);
    const CzZELQWallet& zwallet = RPCZerocoinWallet(wallet);
    const zerocoin::ZerocoinParams* zcparams = Params().GetZerocoinParams(false);
    UniValue arrRet(UniValue::VARR);
    for (int64_t i = nCount; i < nEnd; i++) {
        zerocoin::PrivateCoin coin(zcparams, ZQ_ONE, false);
        CDeterministicMint dMint;
        if (!zwallet.DeriveDeterministicMint(static_cast<uint32_t>(i), ZQ_ONE, coin, dMint))
            throw JSONRPCError(RPC_WALLET_ERROR, "Error: the zerocoin wallet has no seed");
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("count", i);
        obj.pushKV("value", coin.GetPublicCoin().GetValue().GetHex());
        obj.pushKV("randomness", coin.GetRandomness().GetHex());
        obj.pushKV("serial", coin.GetSerialNumber().GetHex());
        arrRet.push_back(obj);
    }
    return arrRet;
}

UniValue searchdzzelq(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 3)
        throw std::runtime_error(
            "searchdzzelq\n"
            "\nMake an extended search for deterministically generated zZELQ that have not yet been recognized by "
            "the wallet.\n" +
            HelpRequiringPassphrase() +
            "\n"
            "\nArguments\n"
            "1. \"count\"       (numeric) Which sequential zZELQ to start with.\n"
            "2. \"range\"       (numeric) How many zZELQ to generate.\n"
            "3. \"threads\"     (numeric) How many threads should this operation consume, at most 64.\n"
            "\nExamples:\n" +
            HelpExampleCli("searchdzzelq", "1, 100, 2") + HelpExampleRpc("searchdzzelq", "1, 100, 2"));

    CWallet& wallet = RPCWallet();
    EnsureWalletIsUnlocked(false);
    const int64_t nCount = params[0].get_int();
    if (nCount < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Count cannot be less than 0");
    const int64_t nRange = params[1].get_int();
    if (nRange < 1)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Range has to be at least 1");
    const int64_t nThreads = params[2].get_int();
    if (nThreads > MAX_SEARCH_THREADS)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Threads cannot be more than 64");

    CzZELQWallet& zwallet = RPCZerocoinWallet(wallet);
    LockedByteVector vchSeed;
    {
        LOCK2(cs_main, wallet.cs_wallet);
        if (!zwallet.HasSeed())
            throw JSONRPCError(RPC_WALLET_ERROR, "Error: the zerocoin wallet has no seed");
        uint256 seed = zwallet.GetMasterSeed();
        vchSeed.assign(seed.begin(), seed.end());
        WipeMemory(seed.begin(), seed.size());
    }

    // The workers derive on their own copy of the seed, without the locks, and collect
    // their entries; the pool takes them after the join.
    if (nThreads >= 1) {
        const int64_t nPer = nRange / nThreads;
        // In 64 bits, and never past the last count.
        const int64_t nLimit = int64_t(std::numeric_limits<uint32_t>::max()) + 1;
        std::vector<std::vector<MintPoolEntry>> vEntries(static_cast<size_t>(nThreads));
        std::vector<std::thread> vWorkers;
        try {
            for (int64_t k = 0; k < nThreads; k++) {
                const int64_t nStart = std::min(nCount + k * nPer, nLimit);
                const int64_t nEnd = std::min(nStart + nPer, nLimit);
                vWorkers.emplace_back(SearchThread, std::cref(vchSeed), static_cast<uint64_t>(nStart),
                                      static_cast<uint64_t>(nEnd), std::ref(vEntries[static_cast<size_t>(k)]));
            }
        } catch (const std::system_error& e) {
            for (std::thread& worker : vWorkers)
                worker.join();
            throw JSONRPCError(RPC_MISC_ERROR, e.what());
        }
        for (std::thread& worker : vWorkers)
            worker.join();

        LOCK2(cs_main, wallet.cs_wallet);
        CWalletDB walletdb(wallet.strWalletFile);
        const uint256 hashSeed = zwallet.GetMasterSeedHash();
        for (const std::vector<MintPoolEntry>& vWorkerEntries : vEntries) {
            for (const MintPoolEntry& entry : vWorkerEntries) {
                zwallet.AddPoolEntry(entry, true);
                walletdb.WriteMintPoolPair(hashSeed, entry.first, entry.second);
            }
        }
    }

    {
        // Mints the tracker holds need no search on the chain.
        LOCK2(cs_main, wallet.cs_wallet);
        std::list<uint256> listTracked;
        if (wallet.zzelqTracker != nullptr) {
            for (const uint256& hashSerial : wallet.zzelqTracker->GetActiveSerialHashes())
                listTracked.push_back(wallet.zzelqTracker->Get(hashSerial).hashPubcoin);
        }
        zwallet.RemovePoolEntries(listTracked);
    }
    zwallet.SyncWithChain(false);
    return "done";
}
