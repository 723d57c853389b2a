/*
 * Picks one warning out of several sources by going through them in turn, a later source replacing
 * the text of an earlier one. The status bar text and the RPC text are built side by side, and the
 * selector decides only at the end which of them is returned.
 */
#include "warnings.h"

#include <cassert>

#include "alertstore.h"
#include "chainstate.h"
#include "runtimewarning.h"
#include "ui_interface.h"
#include "util.h"

std::string GetWarnings(const std::string& strFor)
{
    int nPriority = 0;
    std::string strStatusBar;
    std::string strRPC;

    if (GetArgBool("-testsafemode", false))
        strStatusBar = strRPC = "testsafemode enabled";

    const std::string strRuntime = GetRuntimeWarning();
    if (!strRuntime.empty()) {
        nPriority = 1000;
        strStatusBar = strRuntime;
    }

    if (fLargeWorkForkFound) {
        nPriority = 2000;
        strStatusBar = strRPC = TranslateText(
            "Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.");
    } else if (fLargeWorkInvalidChainFound) {
        nPriority = 2000;
        strStatusBar = strRPC = TranslateText("Warning: We do not appear to fully agree with our peers! You may need "
                                              "to upgrade, or other nodes may need to upgrade.");
    }

    GetAlertStore().ForEachAlertApplyingToMe([&](int nAlertPriority, const std::string& strAlertStatusBar) {
        // Strictly greater, and the bar rises with each accepted alert: after a fork warning at
        // 2000, alerts of 2000, 3000 and 2500 leave the text of the 3000 one.
        if (nAlertPriority > nPriority) {
            nPriority = nAlertPriority;
            strStatusBar = strAlertStatusBar;
        }
    });

    if (strFor == "statusbar")
        return strStatusBar;
    if (strFor == "rpc")
        return strRPC;
    assert(!"GetWarnings() : invalid parameter");
    return "error";
}
