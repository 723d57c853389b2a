// The wallet commands' speed goals:
//   the first unlock of an encrypted wallet        near the calibrated 100 ms
//   encryptwallet of a wallet of 20,000 keys        at most 30 s
//   dumpwallet of 10,000 keys                       at most 5 s
//   importwallet of those 10,000 keys               at most 5 s (no chain: no rescan)
// ZELQ_BENCH_WALLETRPC_KEYS scales the key counts down (the run-once test uses it).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <boost/filesystem/operations.hpp>

#include <univalue.h>

#include "allocators.h"
#include "curve_contexts.h"
#include "key.h"
#include "wallet/rpcdumpfile.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletseam.h"
#include "walletbenchdir.h"

namespace {

// Times the unlock, encryption, dump and import of wallets built from generated keys. Each
// benchmark has a key file written straight through CWalletDB, loads it into a CWallet, and then
// runs the measured step. That setup stays out of the figures by coming before the loop or while
// timing is paused. The dump and import commands take no wallet argument: they find theirs through
// walletSeam, so a PublishedWallet must be alive around each call.
int KeyCount(int nDefault)
{
    const char* pszKeys = std::getenv("ZELQ_BENCH_WALLETRPC_KEYS");
    // Text that is not a number parses as 0 and is raised to 1. Unlike ScaledOutputs, the value
    // replaces the default even when it is larger: 50 gives 50 keys for both 20000 and 10000.
    return pszKeys != nullptr ? std::max(1, std::atoi(pszKeys)) : nDefault;
}

/** A new wallet file of nKeys plain keys, written in one transaction. */
std::string WriteKeysFile(const std::string& strName, int nKeys)
{
    BenchDir();
    CWalletDB walletdb(strName, "cr+");
    walletdb.BeginTxn();
    for (int i = 0; i < nKeys; i++) {
        CKey key;
        key.MakeNewKey(true);
        walletdb.WriteKey(key.GetPubKey(), key.GetPrivKey(), CKeyMetadata(1600000000 + i));
    }
    walletdb.CommitTxn();
    return strName;
}

std::unique_ptr<CWallet> LoadedWallet(const std::string& strFile)
{
    std::unique_ptr<CWallet> pwallet(new CWallet(strFile));
    bool fFirstRun = false;
    // Any load result but LOAD_OK destroys the wallet and yields null.
    return pwallet->LoadWallet(fFirstRun) == LOAD_OK ? std::move(pwallet) : nullptr;
}

/** Publishes the wallet to the commands for the scope. */
class PublishedWallet
{
public:
    // Only the address is handed over, so the wallet has to outlive this object.
    explicit PublishedWallet(CWallet& wallet) { walletSeam.Publish(&wallet); }
    // Clears the seam instead of restoring an earlier wallet, so nested scopes would leave nothing
    // published once the inner one ends.
    ~PublishedWallet() { walletSeam.Publish(nullptr); }
};

UniValue FileParam(const std::string& strPath)
{
    UniValue params(UniValue::VARR);
    params.push_back(strPath);
    return params;
}

void WalletFirstUnlock(benchmark::State& state)
{
    EnsureCurveContexts();
    static const std::string strFile = WriteKeysFile("unlock.dat", 10);
    std::unique_ptr<CWallet> pwallet = LoadedWallet(strFile);
    if (!pwallet || !pwallet->EncryptWallet(LockedString("bench pass phrase"))) {
        state.SkipWithError("the wallet did not encrypt");
        return;
    }
    for (auto _ : state) {
        if (!pwallet->Unlock(LockedString("bench pass phrase")))
            state.SkipWithError("the unlock failed");
        state.PauseTiming();
        // Locked again off the clock, so the next iteration also starts from a locked wallet.
        pwallet->Lock();
        state.ResumeTiming();
    }
    // begin() needs an entry in the map, hence the early return above when encryption fails.
    state.counters["rounds"] = pwallet->mapMasterKeys.begin()->second.nDeriveIterations;
}
BENCHMARK(WalletFirstUnlock)->Unit(benchmark::kMillisecond)->Iterations(3);

void WalletEncrypt20kKeys(benchmark::State& state)
{
    EnsureCurveContexts();
    const int nKeys = KeyCount(20000);
    int nRun = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Encryption changes the wallet, so every iteration gets a new file: encrypt0.dat, then
        // encrypt1.dat.
        std::unique_ptr<CWallet> pwallet =
            LoadedWallet(WriteKeysFile("encrypt" + std::to_string(nRun++) + ".dat", nKeys));
        state.ResumeTiming();
        if (!pwallet || !pwallet->EncryptWallet(LockedString("bench pass phrase")))
            state.SkipWithError("the wallet did not encrypt");
    }
    state.counters["keys"] = nKeys;
}
BENCHMARK(WalletEncrypt20kKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

void WalletDumpAndImport10kKeys(benchmark::State& state, bool fImport)
{
    EnsureCurveContexts();
    const int nKeys = KeyCount(10000);
    // Written once per process and shared by the dump and import variants, which are both calls of
    // this function.
    static const std::string strFile = WriteKeysFile("dump.dat", KeyCount(10000));
    std::unique_ptr<CWallet> pwallet = LoadedWallet(strFile);
    if (!pwallet) {
        state.SkipWithError("the wallet did not load");
        return;
    }
    int nRun = 0;
    for (auto _ : state) {
        const std::string strDump = (GetDataDirectory() / ("dump" + std::to_string(nRun++) + ".txt")).string();
        // nRun restarts at 0 in each call, so the second variant meets the dump0.txt left by the
        // first.
        boost::filesystem::remove(strDump);
        if (!fImport) {
            PublishedWallet published(*pwallet);
            dumpwallet(FileParam(strDump), false);
            continue;
        }
        state.PauseTiming();
        {
            PublishedWallet published(*pwallet);
            dumpwallet(FileParam(strDump), false);
        }
        // nRun has already moved on: dump0.txt is imported into import1.dat.
        const std::string strImportFile = "import" + std::to_string(nRun) + ".dat";
        CWalletDB(strImportFile, "cr+");
        std::unique_ptr<CWallet> pimported = LoadedWallet(strImportFile);
        // Declared after pimported, so it is destroyed first and the seam is cleared while the
        // wallet still exists.
        PublishedWallet published(*pimported);
        state.ResumeTiming();
        importwallet(FileParam(strDump), false);
        state.PauseTiming();
        std::set<CKeyID> setKeys;
        pimported->GetKeys(setKeys);
        // An exact match is required: a surplus key fails the run just as a missing one does.
        if (setKeys.size() != static_cast<size_t>(nKeys))
            state.SkipWithError("not every key was imported");
        state.ResumeTiming();
    }
    state.counters["keys"] = nKeys;
}
BENCHMARK_CAPTURE(WalletDumpAndImport10kKeys, dump, false)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(WalletDumpAndImport10kKeys, import, true)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
