// What the wallet's syncs to disk cost, each beside its floor:
//   memory-pool acceptance of 2,000 transactions that pay the wallet, the acceptance call
//       alone, against the same with no wallet (MempoolAcceptWithoutWallet); the library's
//       share of it, the records alone put and committed one by one, beside them
//       (BerkeleyDbPutsLikeTheWallet). The daemon's figure, held to at most 1.3 times
//       the same node with -disablewallet, is bench/mempool_wallet.py's.
//   getnewaddress                                                      at most 3 times one
//       synced Berkeley DB commit (BerkeleyDbSyncedCommit)
// Each reports the file syncs (fdatasync through the library) per transaction or call.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <db.h>
#include <univalue.h>

#include "chainlocks.h"
#include "mempoolaccept.h"
#include "random.h"
#include "validationbenchstate.h"
#include "validationinterface.h"
#include "validationstate.h"
#include "wallet/db.h"
#include "wallet/rpcaddresses.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletseam.h"
#include "walletbenchdir.h"

namespace {

const size_t WALLET_POOL_TXS = 2000;

/** The library's file syncs, counted: it calls this in place of fdatasync from the first
 *  benchmark of this file on. */
std::atomic<int64_t> nFileSyncs{0};

int CountedFileSync(int fd)
{
    nFileSyncs++;
    return ::fdatasync(fd);
}

void CountFileSyncs()
{
    static const bool fInstalled = [] { return db_env_set_func_fsync(CountedFileSync) == 0; }();
    (void)fInstalled;
}

/** A wallet file with one key, registered for the validation signals while it lives. */
class ListeningWallet
{
public:
    CWallet wallet;
    CScript scriptPayee;

    explicit ListeningWallet(const std::string& strFile) : wallet(strFile)
    {
        CWalletDB(strFile, "cr+");
        bool fFirstRun = false;
        wallet.LoadWallet(fFirstRun);
        LOCK(wallet.cs_wallet);
        scriptPayee = GetScriptForDestination(wallet.GenerateNewKey().GetID());
        RegisterValidationInterface(&wallet);
    }
    ~ListeningWallet() { UnregisterValidationInterface(&wallet); }
};

/** Accepts 2,000 transactions into the pool each iteration, new ones each time (their fee
 *  differs), paying the wallet's key when there is a wallet. */
void AcceptPayingTransactions(benchmark::State& state, bool fWallet)
{
    CountFileSyncs();
    // The wallet environment first: the chain's network and directory are then selected.
    BenchDir();
    ValidationBenchState chain;
    static int nWallets = 0;
    std::unique_ptr<ListeningWallet> pwallet;
    if (fWallet)
        pwallet.reset(new ListeningWallet("mempoolbench" + std::to_string(nWallets++) + ".dat"));
    const CScript scriptPayee = pwallet ? pwallet->scriptPayee : chain.scriptKey;
    std::vector<CTransaction> vFunding;
    for (size_t i = 0; i < WALLET_POOL_TXS; i++)
        vFunding.push_back(chain.Fund(1, COIN));
    CAmount nFee = 10000;
    int64_t nSyncs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mempool.Clear();
        std::vector<CTransaction> vtx;
        ++nFee;
        for (const CTransaction& funding : vFunding)
            vtx.push_back(chain.Spend(funding, {0}, nFee, scriptPayee));
        const int64_t nSyncsBefore = nFileSyncs;
        state.ResumeTiming();
        LOCK(cs_main);
        for (const CTransaction& tx : vtx) {
            CValidationState validation;
            if (!AcceptToMemoryPool(mempool, validation, tx, false, nullptr)) {
                state.SkipWithError("a prepared transaction was refused");
                return;
            }
        }
        nSyncs += nFileSyncs - nSyncsBefore;
    }
    mempool.Clear();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(WALLET_POOL_TXS));
    state.counters["fdatasync_per_tx"] =
        static_cast<double>(nSyncs) / static_cast<double>(state.iterations() * WALLET_POOL_TXS);
}

void MempoolAcceptPayingTheWallet(benchmark::State& state)
{
    AcceptPayingTransactions(state, true);
}
BENCHMARK(MempoolAcceptPayingTheWallet)->Unit(benchmark::kMillisecond)->Iterations(3);

void MempoolAcceptWithoutWallet(benchmark::State& state)
{
    AcceptPayingTransactions(state, false);
}
BENCHMARK(MempoolAcceptWithoutWallet)->Unit(benchmark::kMillisecond)->Iterations(3);

/** The library's floor of the wallet's share above: 2,000 records of the size and key
 *  form of the wallet's transaction records (("tx", hash) keys in random order, 282-byte
 *  values) each put in a transaction of its own that writes the log without a sync, on
 *  the wallet's environment; the file grows by 2,000 each iteration as the wallet's does. */
void BerkeleyDbPutsLikeTheWallet(benchmark::State& state)
{
    CountFileSyncs();
    BenchDir();
    static int nFiles = 0;
    const std::string strFile = "puts" + std::to_string(nFiles++) + ".dat";
    { CDB(strFile, "cr+"); }
    Db db(walletDbEnv.GetDbEnv(), DB_CXX_NO_EXCEPTIONS);
    if (db.open(nullptr, strFile.c_str(), "main", DB_BTREE, DB_THREAD, 0600) != 0) {
        state.SkipWithError("the file did not open");
        return;
    }
    std::vector<unsigned char> vchValue(282);
    GetRandBytes(vchValue.data(), static_cast<int>(vchValue.size()));
    int64_t nSyncs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CDataStream> vKeys;
        for (size_t i = 0; i < WALLET_POOL_TXS; i++)
            vKeys.push_back(CDB::KeyStream(std::make_pair(std::string("tx"), GetRandUint256())));
        const int64_t nSyncsBefore = nFileSyncs;
        state.ResumeTiming();
        for (CDataStream& ssKey : vKeys) {
            Dbt datKey(ssKey.data(), ssKey.size());
            Dbt datValue(vchValue.data(), vchValue.size());
            if (db.put(nullptr, &datKey, &datValue, 0) != 0) {
                state.SkipWithError("a put failed");
                db.close(0);
                return;
            }
        }
        nSyncs += nFileSyncs - nSyncsBefore;
    }
    db.close(0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(WALLET_POOL_TXS));
    state.counters["fdatasync_per_put"] =
        static_cast<double>(nSyncs) / static_cast<double>(state.iterations() * WALLET_POOL_TXS);
}
BENCHMARK(BerkeleyDbPutsLikeTheWallet)->Unit(benchmark::kMillisecond)->Iterations(3);

/** The floor of a durable wallet write: one record put in a transaction that commits with
 *  a sync of the log, on the wallet's environment. */
void BerkeleyDbSyncedCommit(benchmark::State& state)
{
    CountFileSyncs();
    BenchDir();
    { CDB("synced.dat", "cr+"); }
    DbEnv* penv = walletDbEnv.GetDbEnv();
    Db db(penv, DB_CXX_NO_EXCEPTIONS);
    if (db.open(nullptr, "synced.dat", "main", DB_BTREE, DB_THREAD, 0600) != 0) {
        state.SkipWithError("the file did not open");
        return;
    }
    std::string strValue(100, 'v');
    uint32_t nKey = 0;
    const int64_t nSyncsBefore = nFileSyncs;
    for (auto _ : state) {
        DbTxn* ptxn = nullptr;
        penv->txn_begin(nullptr, &ptxn, 0);
        ++nKey;
        Dbt datKey(&nKey, sizeof(nKey));
        Dbt datValue(&strValue[0], strValue.size());
        db.put(ptxn, &datKey, &datValue, 0);
        if (ptxn->commit(DB_TXN_SYNC) != 0) {
            state.SkipWithError("the commit failed");
            break;
        }
    }
    db.close(0);
    state.counters["fdatasync_per_commit"] =
        static_cast<double>(nFileSyncs - nSyncsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BerkeleyDbSyncedCommit)->Unit(benchmark::kMicrosecond);

/** The command on a wallet with its full pool of 1,000 keys: each call takes one key and
 *  makes one to refill the pool, and names the address. */
void WalletGetNewAddress(benchmark::State& state)
{
    CountFileSyncs();
    EnsureCurveContexts();
    BenchDir();
    const std::string strFile = "newaddress.dat";
    CWalletDB(strFile, "cr+");
    CWallet wallet(strFile);
    bool fFirstRun = false;
    wallet.LoadWallet(fFirstRun);
    wallet.TopUpKeyPool();
    walletDbEnv.Flush(false);
    walletSeam.Publish(&wallet);
    const UniValue params(UniValue::VARR);
    const int64_t nSyncsBefore = nFileSyncs;
    for (auto _ : state)
        benchmark::DoNotOptimize(getnewaddress(params, false));
    state.counters["fdatasync_per_call"] =
        static_cast<double>(nFileSyncs - nSyncsBefore) / static_cast<double>(state.iterations());
    walletSeam.Publish(nullptr);
}
BENCHMARK(WalletGetNewAddress)->Unit(benchmark::kMicrosecond);

} // namespace
