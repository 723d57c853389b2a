#ifndef ZELQUENT_BLOOMFILTERMESSAGES_H
#define ZELQUENT_BLOOMFILTERMESSAGES_H

// "filterload", "filteradd" and "filterclear": a light peer's bloom filter (bloom.h),
// which decides what the node relays to it. The dispatcher refuses all three (score 100)
// when the node does not offer NODE_BLOOM.

#include "streams.h"

class CNode;

/** The handlers as the dispatcher calls them: each answers true; an oversized filter, an
 *  oversized element or an element without a filter scores 100. Each throws on a payload
 *  that cannot be read. */
bool ProcessFilterLoadMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessFilterAddMessage(CNode* pfrom, CDataStream& vRecv);
bool ProcessFilterClearMessage(CNode* pfrom);

#endif // ZELQUENT_BLOOMFILTERMESSAGES_H
