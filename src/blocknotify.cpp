/*
 * Turns chain signals into shell commands: ConnectBlockNotifyCommands subscribes the handlers,
 * which read the operator's template, have it filled in and start the result detached.
 */
#include "blocknotify.h"

#include "shellcommand.h"
#include "ui_interface.h"
#include "util.h"

#include <boost/algorithm/string/replace.hpp>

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
    // With size 2500000, "big %d %s" is by now "big %d" and the hash, and becomes "big 2500000"
    // and the hash.
    boost::replace_all(strCommand, "%d", std::to_string(nBlockSize));
    return strCommand;
}

void RunBlockNotifyCommand(const uint256& hashNewTip)
{
    runCommandDetached(FormatBlockNotifyCommand(GetArgString("-blocknotify", ""), hashNewTip));
}

void RunBlockSizeNotifyCommand(int nBlockSize, const uint256& hashBlock)
{
    runCommandDetached(FormatBlockSizeNotifyCommand(GetArgString("-blocksizenotify", ""), nBlockSize, hashBlock));
}

void ConnectBlockNotifyCommands()
{
    // An option that is not given leaves its signal unconnected, so its handler never runs on the
    // default text.
    if (IsArgSet("-blocknotify"))
        uiSignals.ChainTipChanged.connect(RunBlockNotifyCommand);
    if (IsArgSet("-blocksizenotify"))
        uiSignals.BlockSizeNotice.connect(RunBlockSizeNotifyCommand);
}
