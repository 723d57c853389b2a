#ifndef ZELQUENT_MESSAGEHEADER_H
#define ZELQUENT_MESSAGEHEADER_H

#include "serialize.h"

#include <cstdint>
#include <string>

/**
 * The 24-byte header in front of every P2P message, fields in this order:
 *
 *   offset  size  field
 *        0     4  pchMessageStart  the active network's message start, raw bytes
 *        4    12  pchCommand       printable ASCII, filled up with zero bytes (a
 *                                  12-character command has no terminating zero)
 *       16     4  nMessageSize     payload length, uint32 little endian
 *       20     4  nChecksum        the first 4 bytes of the payload's double SHA-256,
 *                                  in digest order
 *
 * The payload follows at once. A size above MAX_SIZE (serialize.h, 0x2000000) is refused.
 */
class CMessageHeader
{
public:
    static constexpr size_t MESSAGE_START_SIZE = 4;
    static constexpr size_t COMMAND_SIZE = 12;
    static constexpr size_t CHECKSUM_OFFSET = MESSAGE_START_SIZE + COMMAND_SIZE + 4;
    static constexpr size_t HEADER_SIZE = CHECKSUM_OFFSET + 4;

    /** To read into: the active network's start, no command, size 0xFFFFFFFF, checksum 0. */
    CMessageHeader();
    /** A header being begun: at most 12 characters of the command, the size, checksum 0. */
    CMessageHeader(const char* pszCommand, unsigned int nMessageSizeIn);

    /** The command up to its first zero byte, at most 12 characters. */
    std::string GetCommand() const;
    /**
     * The active network's start; a command of printable bytes (32..126) followed only by
     * zero bytes; a size of at most MAX_SIZE (a larger one is logged). The checksum is
     * not tested here.
     */
    bool IsValid() const;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(FLATDATA(pchMessageStart), FLATDATA(pchCommand), nMessageSize, nChecksum);
    }

    char pchMessageStart[MESSAGE_START_SIZE];
    char pchCommand[COMMAND_SIZE];
    uint32_t nMessageSize;
    uint32_t nChecksum;
};

/** The header checksum of a payload: its double SHA-256's first 4 bytes, read little endian. */
uint32_t MessageChecksum(const unsigned char* pbegin, const unsigned char* pend);

#endif // ZELQUENT_MESSAGEHEADER_H
