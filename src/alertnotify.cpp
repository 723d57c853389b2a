#include "alertnotify.h"

#include "shellcommand.h"
#include "util.h"
#include "utilstrencodings.h"

#include <boost/algorithm/string/replace.hpp>

std::string FormatAlertNotifyCommand(const std::string& strTemplate, const std::string& strMessage)
{
    const std::string strSafeText = "'" + FilterToSafeChars(strMessage, SafeTextRule::General) + "'";
    // replace_all resumes after each inserted text, so a message holding "%s" is not expanded again.
    std::string strCommand = strTemplate;
    boost::replace_all(strCommand, "%s", strSafeText);
    return strCommand;
}

void AlertNotify(const std::string& strMessage, bool fThread)
{
    const std::string strTemplate = GetArgString("-alertnotify", "");
    if (strTemplate.empty())
        return;
    const std::string strCommand = FormatAlertNotifyCommand(strTemplate, strMessage);
    if (fThread)
        runCommandDetached(strCommand);
    else
        runCommand(strCommand);
}
