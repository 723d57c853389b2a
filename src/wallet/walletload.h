#ifndef ZELQUENT_WALLET_WALLETLOAD_H
#define ZELQUENT_WALLET_WALLETLOAD_H

// Filling a wallet from its file: the per-record reader, the whole-file load with its
// statistics, rewrites of old records, the version upgrade and the order repair, and the
// other whole-file scans (transactions for -zapwallettxes, accounting entries, the best
// block). A load that ends fatally (corrupt, too new, a failed repair) leaves the file
// refusing every write for the rest of the run: nothing may be written over a file that
// a later salvage still needs as it is.

#include "key.h"
#include "primitives/block.h"
#include "streams.h"
#include "uint256.h"
#include "wallet/accountingentry.h"
#include "wallet/wallet.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

class CWalletDB;

/** The state of one scan over a wallet file. */
struct CWalletLoadState {
    unsigned int nKeys = 0;
    unsigned int nCryptedKeys = 0;
    unsigned int nKeyMeta = 0;
    bool fIsEncrypted = false;
    bool fAnyUnordered = false;
    /** One past the largest order position read: the "orderposnext" record is not
     *  rewritten with every transaction, so it may lag behind. */
    int64_t nOrderPosEnd = 0;
    int nFileVersion = 0;
    std::vector<uint256> vTxToUpgrade;
    /** The transactions read, in file order, for wtxOrdered. */
    std::vector<CWalletTx*> vTxRead;
    /** One secret and one key for every key record: locked buffers made and freed per
     *  record would lock and unlock their page each time. */
    CPrivKey vchPrivKey;
    CKey key;
};

/**
 * Applies one record to the wallet: true when applied or of a type it ignores, false when
 * it failed. strType is filled first (also after a failure); strErr, when set, is for the
 * log even on success.
 */
bool ReadWalletRecord(CWallet* pwallet, CDataStream& ssKey, CDataStream& ssValue, CWalletLoadState& wss,
                      std::string& strType, std::string& strErr);

/** Reads every record of the handle's file into the wallet. */
WalletLoadResult LoadWalletRecords(CWalletDB& walletdb, CWallet* pwallet);
/** The transaction records, unchecked, with their hashes. */
WalletLoadResult FindWalletTx(CWalletDB& walletdb, CWallet* pwallet, std::vector<uint256>& vTxHash,
                              std::vector<CWalletTx>& vWtx);
/**
 * Erases every transaction record, handing the transactions back. First, durably, the file
 * is marked with the mode and its best block rewound to none, so that a zap cut short is
 * finished by the next start and every start rescans until then; with KEEP_METADATA each
 * record is moved to a kept copy ("zappedtx") that stays until FinishZapRecords. The
 * copies of an unfinished zap stand for their transactions: they are what is handed back,
 * and with DROP_METADATA they are erased.
 */
WalletLoadResult ZapWalletTxRecords(CWalletDB& walletdb, CWallet* pwallet, std::vector<CWalletTx>& vWtx,
                                    ZapMode mode);
/** The mode of the zap the file says is unfinished, NONE when none is. */
ZapMode ReadUnfinishedZap(CWalletDB& walletdb);
/** Erases the kept copies, then the mark; false when an erase fails. */
bool FinishZapRecords(CWalletDB& walletdb);
/** Gives order positions to the unordered transactions and entries, shifting the others. */
WalletLoadResult ReorderTransactions(CWalletDB& walletdb, CWallet* pwallet);
/** The accounting entries of an account ("*": every account), in key order. Throws
 *  std::runtime_error on a database failure. */
void ListAccountCreditDebit(CWalletDB& walletdb, const std::string& strAccount,
                            std::list<CAccountingEntry>& entries);
int64_t GetAccountCreditDebit(CWalletDB& walletdb, const std::string& strAccount);
bool ReadBestBlock(CWalletDB& walletdb, CBlockLocator& locator);

/** Raised once a wallet has loaded; nothing in the daemon listens to it. */
boost::signals2::signal<void(CWallet* wallet)>& WalletLoadedSignal();

#endif // ZELQUENT_WALLET_WALLETLOAD_H
