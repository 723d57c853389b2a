#include "messageheader.h"

#include "chainparams.h"
#include "hash.h"
#include "logging.h"

#include <cstring>

CMessageHeader::CMessageHeader() : nMessageSize(0xFFFFFFFF), nChecksum(0)
{
    std::memcpy(pchMessageStart, Params().MessageStart(), MESSAGE_START_SIZE);
    std::memset(pchCommand, 0, COMMAND_SIZE);
}

CMessageHeader::CMessageHeader(const char* pszCommand, unsigned int nMessageSizeIn)
    : nMessageSize(nMessageSizeIn), nChecksum(0)
{
    std::memcpy(pchMessageStart, Params().MessageStart(), MESSAGE_START_SIZE);
    std::memset(pchCommand, 0, COMMAND_SIZE);
    for (size_t i = 0; i < COMMAND_SIZE && pszCommand[i] != '\0'; i++)
        pchCommand[i] = pszCommand[i];
}

std::string CMessageHeader::GetCommand() const
{
    const char* pEnd = static_cast<const char*>(std::memchr(pchCommand, 0, COMMAND_SIZE));
    return std::string(pchCommand, pEnd != nullptr ? pEnd : pchCommand + COMMAND_SIZE);
}

bool CMessageHeader::IsValid() const
{
    if (std::memcmp(pchMessageStart, Params().MessageStart(), MESSAGE_START_SIZE) != 0)
        return false;

    bool fEnded = false;
    for (size_t i = 0; i < COMMAND_SIZE; i++) {
        const unsigned char c = static_cast<unsigned char>(pchCommand[i]);
        if (c == 0)
            fEnded = true;
        else if (fEnded || c < 32 || c > 126)
            return false;
    }

    if (nMessageSize > MAX_SIZE) {
        LogFormatted("CMessageHeader::IsValid() : (%s, %u bytes) nMessageSize > MAX_SIZE\n", GetCommand(), nMessageSize);
        return false;
    }
    return true;
}

uint32_t MessageChecksum(const unsigned char* pbegin, const unsigned char* pend)
{
    const uint256 hash = Hash(pbegin, pend);
    const unsigned char* p = hash.begin();
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
