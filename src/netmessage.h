#ifndef ZELQUENT_NETMESSAGE_H
#define ZELQUENT_NETMESSAGE_H

#include "messageheader.h"
#include "streams.h"

#include <cstdint>

/**
 * One received P2P message while it arrives and once it is complete: the 24 header bytes,
 * then the payload. Both streams wipe their storage when released.
 */
class CNetMessage
{
public:
    bool in_data;        // the header is in and the payload is being read
    CDataStream hdrbuf;  // the 24 header bytes as they arrive
    CMessageHeader hdr;  // parsed once the 24 bytes are in
    uint32_t nHdrPos;
    CDataStream vRecv;   // the payload, grown as it arrives
    uint32_t nDataPos;
    int64_t nTime;       // microseconds when the message became complete; 0 before

    CNetMessage(int nTypeIn, int nVersionIn);

    bool complete() const { return in_data && hdr.nMessageSize == nDataPos; }

    void SetVersion(int nVersionIn)
    {
        hdrbuf.SetVersion(nVersionIn);
        vRecv.SetVersion(nVersionIn);
    }

    /** Takes header bytes: how many it used, or -1 for a header that cannot be read or
     *  announces more than MAX_SIZE. */
    int readHeader(const char* pch, unsigned int nBytes);
    /** Takes payload bytes: how many it used. */
    int readData(const char* pch, unsigned int nBytes);
};

#endif // ZELQUENT_NETMESSAGE_H
