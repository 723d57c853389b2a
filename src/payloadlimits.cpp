/*
 * Maps a command to its payload ceiling by exact comparison.
 */
#include "payloadlimits.h"

#include "blockchecks.h"
#include "net.h"

unsigned int MaxPayloadSize(const std::string& strCommand)
{
    if (strCommand == "addr")
        return MAX_ADDR_PAYLOAD;
    if (strCommand == "inv" || strCommand == "getdata" || strCommand == "notfound")
        return MAX_INV_PAYLOAD;
    // A transaction must fit in a block, so the block size bounds both.
    if (strCommand == "tx" || strCommand == "mxtx" || strCommand == "block")
        return MAX_BLOCK_SIZE;
    return MAX_PROTOCOL_MESSAGE_LENGTH;
}
