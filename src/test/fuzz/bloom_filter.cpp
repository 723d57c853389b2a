// A filter as "filterload" reads it and a partial merkle tree from the wire: neither may
// crash on any bytes, and a filter outside the limits is told apart.
#include "bloom.h"
#include "merkleblock.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "streams.h"
#include "test/fuzz/p2pfilefuzz.h"
#include "version.h"

#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    CDataStream ss(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, SER_TYPE_NETWORK,
                   NETWORK_PROTOCOL_VERSION);
    CBloomFilter filter;
    try {
        ss >> filter;
    } catch (const std::exception&) {
        return 0;
    }
    if (filter.IsWithinSizeConstraints()) {
        filter.UpdateEmptyFull();
        // The rest of the input as a transaction's scripts: pushes, a mint, a spend.
        const std::vector<unsigned char> vRest(ss.begin(), ss.end());
        const CScript script(vRest.data(), vRest.data() + vRest.size());
        CMutableTransaction tx;
        tx.vin.resize(1);
        tx.vin[0].scriptSig = script;
        tx.vout.resize(2);
        tx.vout[0].scriptPubKey = script;
        tx.vout[1].scriptPubKey = CScript() << OP_ZEROCOINMINT;
        tx.vout[1].scriptPubKey.insert(tx.vout[1].scriptPubKey.end(), vRest.begin(), vRest.end());
        filter.IsRelevantAndUpdate(CTransaction(tx));
        filter.SetNotFull();
        filter.IsRelevantAndUpdate(CTransaction(tx));
    }
    try {
        CPartialMerkleTree tree;
        ss >> tree;
        std::vector<uint256> vMatch;
        tree.ExtractMatches(vMatch);
        if (vMatch.size() > tree.GetNumTransactions())
            std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
