#include "abortnode.h"

#include <atomic>

#include <boost/filesystem/operations.hpp>

#include "logging.h"
#include "runtimewarning.h"
#include "shutdown.h"
#include "ui_interface.h"
#include "util.h"
#include "validationstate.h"

namespace {

uint64_t FileSystemFreeSpace(const boost::filesystem::path& path)
{
    return boost::filesystem::space(path).available;
}

std::atomic<FreeSpaceQuery> pFreeSpaceQuery{FileSystemFreeSpace};

} // namespace

void SetFreeSpaceQueryForTests(FreeSpaceQuery query)
{
    pFreeSpaceQuery.store(query != nullptr ? query : FileSystemFreeSpace);
}

bool AbortNode(const std::string& strMessage, const std::string& userMessage)
{
    SetRuntimeWarning(strMessage);
    LogFormatted("*** %s\n", strMessage);
    try {
        uiSignals.MessageBoxRequest(
            userMessage.empty() ? TranslateText("Error: A fatal internal error occured, see debug.log for details")
                                : userMessage,
            "", STYLE_ERROR);
    } catch (...) {
        // No front end to tell (or it failed): the shutdown must still be requested.
    }
    StartShutdownAfterFatalError();
    return false;
}

bool AbortNode(CValidationState& state, const std::string& strMessage, const std::string& userMessage)
{
    AbortNode(strMessage, userMessage);
    return state.Error(strMessage);
}

bool CheckDiskSpace(uint64_t nAdditionalBytes)
{
    const uint64_t nFreeBytesAvailable = pFreeSpaceQuery.load()(GetDataDirectory());
    if (nFreeBytesAvailable < MIN_DISK_SPACE + nAdditionalBytes)
        return AbortNode("Disk space is low!", TranslateText("Error: Disk space is low!"));
    return true;
}
