#include "coinserrorcatcher.h"

#include <cstdlib>
#include <stdexcept>

#include "logging.h"
#include "ui_interface.h"

bool CCoinsViewErrorCatcher::GetCoins(const uint256& txid, CCoins& coins) const
{
    try {
        return CCoinsViewBacked::GetCoins(txid, coins);
    } catch (const std::runtime_error& e) {
        // Nothing sensible can run on after a failed read: tell the user, then stop at once.
        try {
            uiSignals.MessageBoxRequest(TranslateText("Error reading from database, shutting down."), "",
                                        STYLE_ERROR);
        } catch (...) {
            // No front end to tell (or it failed): the process must still stop.
        }
        LogFormatted("Error reading from database: %s\n", e.what());
        std::abort();
    }
}
