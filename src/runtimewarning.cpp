/*
 * Both helpers hold the mutex, so a reader gets a whole copy of the latest text.
 */
#include "runtimewarning.h"

CMutex csRuntimeWarning;
std::string strRuntimeWarning;

void SetRuntimeWarning(const std::string& strWarning)
{
    LOCK(csRuntimeWarning);
    strRuntimeWarning = strWarning;
}

std::string GetRuntimeWarning()
{
    LOCK(csRuntimeWarning);
    return strRuntimeWarning;
}
