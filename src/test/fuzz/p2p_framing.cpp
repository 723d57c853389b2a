// A peer's received bytes cut into messages: any bytes, in pieces of any size. What is
// accepted keeps every message within its announced size, and a payload buffer never runs
// more than 256 KiB ahead of the bytes received.
#include "net.h"
#include "test/fuzz/p2pfilefuzz.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    if (size == 0) return 0;
    // The first byte picks the piece size: 1 to 256 bytes per call.
    const size_t nPiece = size_t(data[0]) + 1;
    data++;
    size--;
    CNode node(INVALID_SOCKET, CAddress(), "fuzz", true);
    LOCK(node.cs_vRecvMsg);
    for (size_t nPos = 0; nPos < size; nPos += nPiece) {
        const size_t n = std::min(nPiece, size - nPos);
        if (!node.ReceiveMsgBytes(reinterpret_cast<const char*>(data + nPos), n))
            return 0;
    }
    for (size_t i = 0; i < node.vRecvMsg.size(); i++) {
        const CNetMessage& msg = node.vRecvMsg[i];
        if (i + 1 < node.vRecvMsg.size() && !msg.complete())
            std::abort(); // only the last message may be partial
        if (!msg.in_data) continue;
        if (msg.hdr.nMessageSize > MAX_PROTOCOL_MESSAGE_LENGTH || msg.nDataPos > msg.hdr.nMessageSize)
            std::abort();
        if (msg.vRecv.size() > msg.hdr.nMessageSize || msg.vRecv.size() > msg.nDataPos + 256 * 1024)
            std::abort();
    }
    return 0;
}
