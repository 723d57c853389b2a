#ifndef ZELQUENT_RUNTIMEWARNING_H
#define ZELQUENT_RUNTIMEWARNING_H

#include "sync.h"

#include <string>

/**
 * The last run-time warning (an unexpected exception, a storage failure, a clock
 * warning); the node's status and RPC warnings include it. Written and read from
 * many threads: touch it only under csRuntimeWarning, or through the two helpers.
 * Owner: any thread sets it (SetRuntimeWarning); only the tests between cases clear it.
 * Lock order: doc/lockorder.md.
 */
extern CMutex csRuntimeWarning;
extern std::string strRuntimeWarning GUARDED_BY(csRuntimeWarning);

void SetRuntimeWarning(const std::string& strWarning);
std::string GetRuntimeWarning();

#endif // ZELQUENT_RUNTIMEWARNING_H
