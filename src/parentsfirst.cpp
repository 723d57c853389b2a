#include "parentsfirst.h"

#include "primitives/transaction.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <utility>

std::vector<size_t> ParentsFirstOrder(const std::vector<const CTransaction*>& vtx)
{
    std::map<uint256, size_t> mapPosition;
    for (size_t i = 0; i < vtx.size(); i++)
        mapPosition.emplace(vtx[i]->GetHash(), i);

    enum : uint8_t { WAITING, ON_PATH, PLACED };
    std::vector<uint8_t> vState(vtx.size(), WAITING);
    std::vector<size_t> vOrder;
    vOrder.reserve(vtx.size());
    // A depth-first walk through the inputs, on a stack of its own: an unconfirmed chain
    // may be thousands of transactions long. Each entry: a position and its next input.
    std::vector<std::pair<size_t, size_t>> vPath;
    for (size_t nRoot = 0; nRoot < vtx.size(); nRoot++) {
        if (vState[nRoot] != WAITING)
            continue;
        vState[nRoot] = ON_PATH;
        vPath.emplace_back(nRoot, 0);
        while (!vPath.empty()) {
            const size_t nPos = vPath.back().first;
            const size_t nInput = vPath.back().second++;
            const CTransaction& tx = *vtx[nPos];
            if (nInput < tx.vin.size()) {
                const auto it = mapPosition.find(tx.vin[nInput].prevout.hash);
                // ON_PATH would be a cycle, which txids rule out; the walk just goes on.
                if (it != mapPosition.end() && vState[it->second] == WAITING) {
                    vState[it->second] = ON_PATH;
                    vPath.emplace_back(it->second, 0);
                }
                continue;
            }
            vState[nPos] = PLACED;
            vOrder.push_back(nPos);
            vPath.pop_back();
        }
    }
    return vOrder;
}
