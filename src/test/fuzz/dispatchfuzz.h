#ifndef ZELQUENT_TEST_FUZZ_DISPATCHFUZZ_H
#define ZELQUENT_TEST_FUZZ_DISPATCHFUZZ_H

// For the targets that feed a peer's messages through the framing and the whole dispatch,
// on a regression-test chain in memory (the genesis block and a few empty blocks, a
// memory pool) built once. Each input is one connection: a fixed "version" and "verack",
// then the input's messages, each framed with its checksum so that the fuzzer works on
// commands and payloads. After every input the peer's bounded state must be within its
// bounds; what the input left in message handling's process-wide state is cleared.
//
// Input: records of u8 command (an index into the target's command list, taken modulo its
// length), u16 little-endian payload length, then that many payload bytes (fewer at the
// end).

#include "chainparams.h"
#include "chainstate.h"
#include "coins.h"
#include "inventory.h"
#include "key.h"
#include "messagesignals.h"
#include "net.h"
#include "nodesignals.h"
#include "orphantxs.h"
#include "peersyncstate.h"
#include "processmessages.h"
#include "relay.h"
#include "test/p2ppeertestutil.h"
#include "test/regtestchain.h"
#include "txmempool.h"
#include "util.h"
#include "version.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace dispatchfuzz
{

// The run's data directory, removed at exit.
inline boost::filesystem::path& DataDir()
{
    static boost::filesystem::path dir;
    return dir;
}

/** The chain, the coins view, the peer records and the node signals; once per run. */
inline void SetUpChainOnce()
{
    static const bool fDone = [] {
        SelectParams(CBaseChainParams::REGTEST);
        // Nothing of a run may reach the user's data directory.
        DataDir() = boost::filesystem::temp_directory_path() /
                    boost::filesystem::unique_path("zelq-fuzz-dispatch-%%%%%%%%");
        boost::filesystem::create_directories(DataDir());
        std::atexit([] {
            boost::system::error_code ec;
            boost::filesystem::remove_all(DataDir(), ec);
        });
        SetArgValue("-datadir", DataDir().string());
        EllipticCurveStart();
        static CCoinsView viewEmpty;
        static CCoinsViewCache coinsTip(&viewEmpty);
        {
            LOCK(cs_main);
            pcoinsTip = &coinsTip;
        }
        static RegtestChain chain(RegtestChain::Storage::IN_MEMORY);
        chain.Genesis();
        chain.ExtendEmpty(3);
        SetPeerStates(&MessagePeerStates());
        RegisterNodeSignals(GetNodeSignals());
        return true;
    }();
    (void)fDone;
}

inline std::vector<char> VersionPayload()
{
    CDataStream ss(SER_TYPE_NETWORK, INIT_PROTO_VERSION);
    ss << int32_t(NETWORK_PROTOCOL_VERSION) << uint64_t(NODE_NETWORK) << int64_t(1600000000)
       << CAddress(CService(CNetAddr("5.6.7.8"), 37020), NODE_NETWORK)
       << CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK) << uint64_t(42) << std::string("/fuzz:1.0/")
       << int32_t(3) << uint8_t(1);
    return std::vector<char>(ss.begin(), ss.end());
}

inline bool Feed(CNode& node, const std::vector<char>& vBytes) EXCLUSIVE_LOCKS_REQUIRED(node.cs_vRecvMsg)
{
    if (!node.ReceiveMsgBytes(vBytes.data(), vBytes.size()))
        return false;
    // Every queued message, as the message thread would take them one per pass.
    for (int nPass = 0; nPass < 64 && !node.vRecvMsg.empty() && !node.fDisconnect && !node.fBanPending; nPass++) {
        if (!ProcessMessages(&node))
            return false;
        LOCK(node.cs_vSend);
        node.vSendMsg.clear();
        node.nSendSize = 0;
    }
    return true;
}

inline void ClearProcessState()
{
    mempool.Clear();
    LOCK(cs_main);
    mapOrphanTxs.clear();
    mapOrphanTxsByPrev.clear();
    mapAlreadyAskedFor = limitedmap<CInv, int64_t>(MAX_ALREADY_ASKED_FOR);
    LOCK(cs_mapRelay);
    mapRelay.clear();
    vRelayExpiration.clear();
}

/** One input as one connection over the commands, then the per-peer bounds. */
template <size_t N>
void RunConnection(const char* const (&commands)[N], const uint8_t* data, size_t size)
{
    {
        CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK), "fuzz", true);
        LOCK(node.cs_vRecvMsg);
        bool fOk = Feed(node, Frame("version", VersionPayload())) && Feed(node, Frame("verack", {}));
        size_t nPos = 0;
        while (fOk && nPos + 3 <= size) {
            const char* pszCommand = commands[data[nPos] % N];
            const size_t nLen = std::min<size_t>(data[nPos + 1] | (size_t(data[nPos + 2]) << 8), size - nPos - 3);
            nPos += 3;
            fOk = Feed(node, Frame(pszCommand, std::vector<char>(data + nPos, data + nPos + nLen)));
            nPos += nLen;
        }
        if (node.vRecvGetData.size() > MAX_INV_SZ)
            std::abort();
        LOCK(cs_main);
        if (node.mapAskFor.size() > MAX_ASK_FOR_PER_PEER + 1 || mapOrphanTxs.size() > MaxOrphanTransactions())
            std::abort();
    }
    ClearProcessState();
}

} // namespace dispatchfuzz

#endif // ZELQUENT_TEST_FUZZ_DISPATCHFUZZ_H
