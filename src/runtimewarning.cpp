#include "runtimewarning.h"

std::string strRuntimeWarning;
std::mutex csRuntimeWarning;

void SetRuntimeWarning(const std::string& strWarning)
{
    std::lock_guard<std::mutex> lock(csRuntimeWarning);
    strRuntimeWarning = strWarning;
}

std::string GetRuntimeWarning()
{
    std::lock_guard<std::mutex> lock(csRuntimeWarning);
    return strRuntimeWarning;
}
