#ifndef ZELQUENT_REJECTMESSAGE_H
#define ZELQUENT_REJECTMESSAGE_H

// "reject": a peer tells why it refused one of our messages. Nothing acts on it; with
// debug categories on it is logged ("net").

#include "streams.h"

/** Logs the reject as the dispatcher calls it: always true, an unreadable one logged as
 *  such. */
bool ProcessRejectMessage(CDataStream& vRecv);

#endif // ZELQUENT_REJECTMESSAGE_H
