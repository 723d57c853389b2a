#include "shellcommand.h"

#include <cstdlib>

#include "logging.h"

void runCommand(const std::string& strCommand)
{
    const int nErr = std::system(strCommand.c_str());
    if (nErr)
        LogFormatted("runCommand error: system(%s) returned %d\n", strCommand, nErr);
}
