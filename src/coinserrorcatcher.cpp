#include "coinserrorcatcher.h"

#include <cstdlib>
#include <stdexcept>

#include "databasefailure.h"
#include "leveldbwrapper.h"
#include "logging.h"
#include "ui_interface.h"

bool CCoinsViewErrorCatcher::GetCoins(const uint256& txid, CCoins& coins) const
{
    try {
        return CCoinsViewBacked::GetCoins(txid, coins);
    } catch (const std::runtime_error& e) {
        // Nothing sensible can run on after a failed read: tell the user, then stop at once.
        // A database failure names the database and the step that mends it.
        const leveldb_error* pdbError = dynamic_cast<const leveldb_error*>(&e);
        std::string strMessage = TranslateText("Error reading from database, shutting down.");
        if (pdbError != nullptr)
            strMessage += " " + DatabaseFailureText(*pdbError);
        try {
            uiSignals.MessageBoxRequest(strMessage, "", STYLE_ERROR);
        } catch (...) {
            // No front end to tell (or it failed): the process must still stop.
        }
        LogFormatted("Error reading from database: %s\n", e.what());
        std::abort();
    }
}
