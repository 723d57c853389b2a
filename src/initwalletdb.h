#ifndef ZELQUENT_INITWALLETDB_H
#define ZELQUENT_INITWALLETDB_H

// Start-up's wallet database steps, the end of the second phase when the wallet is
// enabled: the database environment, -salvagewallet and the verification of the wallet
// file with its salvage.

#include <string>

/**
 * Logs "Using wallet", refuses a rewrite's or salvage's file left over without the
 * wallet file, opens the environment (after a failure the "database" directory is moved
 * aside and the open tried once more), runs the key-only salvage with -salvagewallet and
 * verifies the wallet file, salvaging it in full when it fails. False when start-up must
 * stop (the error is reported).
 */
bool InitWalletDatabase(const std::string& strWalletFile);

#endif // ZELQUENT_INITWALLETDB_H
