// The budget objects' readers over any bytes: each wire form read and written again gives
// the bytes read; and the budget.dat reader over any payload (made a whole file with the
// magic text, the network and a valid checksum) either loads or leaves every saved map
// empty, never half of them.
#include "clientversion.h"
#include "hash.h"
#include "masternode/budgetcachefile.h"
#include "masternode/budgetmanager.h"
#include "streams.h"
#include "test/fuzz/p2pfilefuzz.h"
#include "version.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

template <typename T>
void ReadWriteBack(const std::vector<char>& vch)
{
    CDataStream ss(vch.data(), vch.data() + vch.size(), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    T obj;
    try {
        ss >> obj;
    } catch (const std::exception&) {
        return;
    }
    const size_t nRead = vch.size() - ss.size();
    CDataStream ssOut(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssOut << obj;
    if (ssOut.size() != nRead || memcmp(ssOut.data(), vch.data(), nRead) != 0)
        std::abort();
    obj.GetHash();
}

std::vector<char> BudgetFile(const uint8_t* data, size_t size)
{
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << std::string("MasternodeBudget");
    ss.write(reinterpret_cast<const char*>(Params().MessageStart()), 4);
    std::vector<char> vch(ss.begin(), ss.end());
    vch.insert(vch.end(), reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    const uint256 hash = Hash(vch.data(), vch.data() + vch.size());
    vch.insert(vch.end(), hash.begin(), hash.begin() + 32);
    return vch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    const std::vector<char> vch(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    ReadWriteBack<CBudgetVote>(vch);
    ReadWriteBack<CFinalizedBudgetVote>(vch);
    ReadWriteBack<CBudgetProposalBroadcast>(vch);
    ReadWriteBack<CFinalizedBudgetBroadcast>(vch);

    auto pManager = std::make_unique<CBudgetManager>();
    LOCK(pManager->csBudgets);
    const BudgetCacheReadResult result = ReadBudgetCacheData(BudgetFile(data, size), *pManager);
    if (result != ReadOk && (pManager->ToString() != CBudgetManager().ToString() ||
                             pManager->mapOrphanProposalVotes.size() != 0 ||
                             pManager->mapOrphanFinalizedVotes.size() != 0))
        std::abort();
    return 0;
}
