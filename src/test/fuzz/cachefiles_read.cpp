// The readers of mncache.dat, mnpayments.dat and fee_estimates.dat over any payload. The
// two masternode caches get the input as their object, inside a whole frame (magic text,
// the network's message start, a valid checksum), so the fuzzer works on the object; the
// fee estimates get the input as the file. A refused read leaves the object as a fresh
// one; what a read accepts reads back the same from its own serialization, and a pool that
// took the estimates writes estimates that read back to the same answers.

#include "clientversion.h"
#include "feeestimatesfile.h"
#include "feerate.h"
#include "hash.h"
#include "masternode/masternodecache.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/paymentvotecache.h"
#include "streams.h"
#include "test/fuzz/p2pfilefuzz.h"
#include "txmempool.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The run's directory, removed at exit.
const boost::filesystem::path& Dir()
{
    static const boost::filesystem::path dir = [] {
        const boost::filesystem::path p =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zelq-fuzz-cachefiles-%%%%%%%%");
        boost::filesystem::create_directories(p);
        std::atexit([] {
            boost::system::error_code ec;
            boost::filesystem::remove_all(Dir(), ec);
        });
        return p;
    }();
    return dir;
}

void WriteFile(const boost::filesystem::path& path, const char* pch, size_t n)
{
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr || std::fwrite(pch, 1, n, file) != n || std::fclose(file) != 0)
        std::abort();
}

template <typename T>
std::string Serialized(const T& obj)
{
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << obj;
    return ss.str();
}

template <typename T>
void ReadCache(const char* pszName, const char* pszMagic, const uint8_t* data, size_t size)
{
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << std::string(pszMagic);
    ss.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
    ss.write(reinterpret_cast<const char*>(data), size);
    const uint256 hash = Hash(ss.begin(), ss.end());
    ss.write(reinterpret_cast<const char*>(hash.begin()), 32);
    const boost::filesystem::path path = Dir() / pszName;
    WriteFile(path, ss.data(), ss.size());

    const CCacheFile<T> file(path, pszName, pszMagic, "Invalid magic message");
    auto pObj = std::make_unique<T>();
    // A dry run: the clean-up after a load asks the chain, which this target has none of.
    if (file.Read(*pObj, true) != CacheReadResult::ReadOk) {
        if (pObj->ToString() != T().ToString())
            std::abort();
        return;
    }
    const std::string strOnce = Serialized(*pObj);
    CDataStream ssAgain(strOnce.data(), strOnce.data() + strOnce.size(), SER_TYPE_DISK, nClientVersionNumber);
    auto pAgain = std::make_unique<T>();
    ssAgain >> *pAgain;
    if (!ssAgain.empty() || Serialized(*pAgain) != strOnce)
        std::abort();
}

const int ESTIMATE_BLOCKS = 25;

std::vector<CAmount> Estimates(const CTxMemPool& pool)
{
    std::vector<CAmount> v;
    for (int n = 1; n <= ESTIMATE_BLOCKS; n++)
        v.push_back(pool.EstimateFee(n).GetFeePerK());
    return v;
}

void ReadFeeEstimates(const uint8_t* data, size_t size)
{
    const boost::filesystem::path path = Dir() / "fee_estimates.dat";
    WriteFile(path, reinterpret_cast<const char*>(data), size);
    const CFeeRate minRelayFee(10000);
    CTxMemPool pool(minRelayFee);
    if (!ReadFeeEstimatesFile(pool, path)) {
        if (Estimates(pool) != Estimates(CTxMemPool(minRelayFee)))
            std::abort();
        return;
    }
    const boost::filesystem::path pathAgain = Dir() / "fee_estimates_again.dat";
    {
        CAutoFile fileout(std::fopen(pathAgain.string().c_str(), "wb"), SER_TYPE_DISK, nClientVersionNumber);
        if (!pool.WriteFeeEstimates(fileout))
            std::abort();
    }
    CTxMemPool poolAgain(minRelayFee);
    if (!ReadFeeEstimatesFile(poolAgain, pathAgain) || Estimates(poolAgain) != Estimates(pool))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    ReadCache<CMasternodeMan>("mncache.dat", "MasternodeCache", data, size);
    ReadCache<CMasternodePayments>("mnpayments.dat", "MasternodePayments", data, size);
    ReadFeeEstimates(data, size);
    return 0;
}
