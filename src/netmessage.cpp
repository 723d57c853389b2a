#include "netmessage.h"

#include <algorithm>
#include <cstring>
#include <ios>

namespace {
// The payload buffer runs at most this far ahead of the received bytes, so an announced
// size alone allocates nothing large.
const unsigned int RECV_CHUNK_AHEAD = 256 * 1024;
} // namespace

CNetMessage::CNetMessage(int nTypeIn, int nVersionIn)
    : in_data(false), hdrbuf(nTypeIn, nVersionIn), nHdrPos(0), vRecv(nTypeIn, nVersionIn), nDataPos(0), nTime(0)
{
    hdrbuf.resize(CMessageHeader::HEADER_SIZE);
}

int CNetMessage::readHeader(const char* pch, unsigned int nBytes)
{
    const unsigned int nRemaining = CMessageHeader::HEADER_SIZE - nHdrPos;
    const unsigned int nCopy = std::min(nRemaining, nBytes);
    std::memcpy(&hdrbuf[nHdrPos], pch, nCopy);
    nHdrPos += nCopy;
    if (nHdrPos < CMessageHeader::HEADER_SIZE)
        return nCopy;

    try {
        hdrbuf >> hdr;
    } catch (const std::ios_base::failure&) {
        return -1;
    }
    if (hdr.nMessageSize > MAX_SIZE)
        return -1;
    in_data = true;
    return nCopy;
}

int CNetMessage::readData(const char* pch, unsigned int nBytes)
{
    const unsigned int nRemaining = hdr.nMessageSize - nDataPos;
    const unsigned int nCopy = std::min(nRemaining, nBytes);
    if (nCopy == 0) return 0;
    if (vRecv.size() < nDataPos + nCopy) {
        // nDataPos + nCopy <= nMessageSize <= MAX_SIZE: no overflow in 64 bits or here.
        vRecv.resize(std::min<uint64_t>(hdr.nMessageSize, uint64_t(nDataPos) + nCopy + RECV_CHUNK_AHEAD));
    }
    std::memcpy(&vRecv[nDataPos], pch, nCopy);
    nDataPos += nCopy;
    return nCopy;
}
