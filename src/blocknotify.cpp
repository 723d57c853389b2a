#include "blocknotify.h"

#include "logging.h"
#include "shellcommand.h"
#include "threadname.h"
#include "ui_interface.h"
#include "util.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/thread/thread.hpp>

namespace {

/** Runs the finished command on a thread of its own and lets it go. */
void RunDetached(std::string strCommand)
{
    try {
        boost::thread([strCommand]() {
            SetThreadName("zelquent-notify");
            runCommand(strCommand);
        }).detach();
    } catch (const boost::thread_resource_error& e) {
        // The tip has moved regardless; a command that cannot start is only logged.
        LogError("%s: cannot start a thread for the notification command: %s", __func__, e.what());
    }
}

} // namespace

std::string FormatBlockNotifyCommand(const std::string& strTemplate, const uint256& hashBlock)
{
    // replace_all goes on after each inserted text, so a hash is never searched again.
    std::string strCommand = strTemplate;
    boost::replace_all(strCommand, "%s", hashBlock.GetHex());
    return strCommand;
}

std::string FormatBlockSizeNotifyCommand(const std::string& strTemplate, int nBlockSize, const uint256& hashBlock)
{
    std::string strCommand = FormatBlockNotifyCommand(strTemplate, hashBlock);
    boost::replace_all(strCommand, "%d", std::to_string(nBlockSize));
    return strCommand;
}

void RunBlockNotifyCommand(const uint256& hashNewTip)
{
    RunDetached(FormatBlockNotifyCommand(GetArgString("-blocknotify", ""), hashNewTip));
}

void RunBlockSizeNotifyCommand(int nBlockSize, const uint256& hashBlock)
{
    RunDetached(FormatBlockSizeNotifyCommand(GetArgString("-blocksizenotify", ""), nBlockSize, hashBlock));
}

void ConnectBlockNotifyCommands()
{
    if (IsArgSet("-blocknotify"))
        uiSignals.ChainTipChanged.connect(RunBlockNotifyCommand);
    if (IsArgSet("-blocksizenotify"))
        uiSignals.BlockSizeNotice.connect(RunBlockSizeNotifyCommand);
}
