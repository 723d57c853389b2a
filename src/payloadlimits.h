#ifndef ZELQUENT_PAYLOADLIMITS_H
#define ZELQUENT_PAYLOADLIMITS_H

// The most payload bytes each command may announce: its largest valid form. The framing
// checks a header against it as soon as the header is in, and disconnects a peer that
// announces more, so that no receive buffer grows for a message that cannot be valid.

#include <string>

/** 30 KiB: 1,000 records of 30 bytes and their count, with room for a slightly longer
 *  list, which the handler refuses with a score. */
static const unsigned int MAX_ADDR_PAYLOAD = 30 * 1024;
/** 50,000 items of 36 bytes and their count ("inv", "getdata", "notfound"). */
static const unsigned int MAX_INV_PAYLOAD = 5 + 50000 * 36;

/** The ceiling of the command; the general message limit for commands without one. */
unsigned int MaxPayloadSize(const std::string& strCommand);

#endif // ZELQUENT_PAYLOADLIMITS_H
