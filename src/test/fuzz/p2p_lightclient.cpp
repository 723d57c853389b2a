// The light-client commands "accvalue" and "genwit" as message handling serves them, on a
// node with the light-client service and the chain state's answers but no chain: the
// first input byte picks the command, the rest is its payload. No payload may escape the
// handler, and the only replies are an "accvalueresponse" (its first 12 letters on the wire) or a "pubcoins" carrying the
// request number alone (nothing can be queued: the worker does not run).
#include "lightclientmessages.h"
#include "messageheader.h"
#include "lightclientservice.h"
#include "localaddresses.h"
#include "net.h"
#include "protocol.h"
#include "streams.h"
#include "test/fuzz/p2pfilefuzz.h"
#include "version.h"
#include "zzelq/lightclientrequests.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    if (size == 0)
        return 0;
    nLocalServices = NODE_NETWORK | NODE_BLOOM_LIGHT_ZC;
    SetLightClientService(&zzelq::ZerocoinLightClientService());
    const std::string strCommand = (data[0] & 1) ? "genwit" : "accvalue";
    CDataStream vRecv(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size,
                      SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    CNode node(INVALID_SOCKET, CAddress(CService(CNetAddr("10.0.0.1"), 37020), NODE_NETWORK), "", true);
    ProcessLightClientMessage(&node, strCommand, vRecv);

    LOCK(node.cs_vSend);
    for (const auto& vch : node.vSendMsg) {
        CDataStream ss(vch.begin(), vch.end(), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        CMessageHeader hdr;
        ss >> hdr;
        const std::string strSent = hdr.GetCommand();
        if (strCommand == "genwit" ? strSent != "pubcoins" || ss.size() != 4 : strSent != "accvalueresp")
            std::abort();
    }
    node.vSendMsg.clear();
    SetLightClientService(nullptr);
    nLocalServices = NODE_NETWORK;
    return 0;
}
