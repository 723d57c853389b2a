#ifndef ZELQUENT_WALLET_WALLETAMOUNTS_H
#define ZELQUENT_WALLET_WALLETAMOUNTS_H

// The balances that add up what every transaction received and sent ("getbalance" of
// "*" and of an account), kept for the settled transactions (walletcoins.h) between calls:
// per transaction what it received (by account) and what it sent with its fee, summed for
// the wallet and for each account, the received sums by the height of their block so that
// any minimum depth is a lookup. Live transactions are asked at each call as the walk
// asked them.
//
// The walk adds its amounts one by one with a range test after each: its answer is the
// plain sum when the amounts' magnitudes add up to no more than the money range, and only
// then is the kept answer given; else the walk's own. An output received in one of the
// last five blocks counts at the depth its instant lock may give it, asked at each call.
//
// Kept current by the notes of the wallet's kept outputs (the transactions built again
// there, and any rebuild), and by the notes of the address book: a label moves what its
// address received between accounts, and an address added to the book makes an output
// to it change no longer, so the transactions with an owned output to that address alone
// are worked out again. A change of the book that came without a note (a load) shows in
// its size or its count of labels set, and rebuilds the whole.

#include "amount.h"
#include "chainlocks.h"
#include "script/standard.h"
#include "uint256.h"
#include "wallet/ismine.h"
#include "wallet/wallettx.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CWallet;
class CWalletCoins;

class CWalletAmounts
{
public:
    /** The transaction of this id was built again in the kept outputs (or left the map). */
    void Note(const uint256& hash);
    /** Everything is worked out again at the next read. */
    void Invalidate() { fRebuild = true; }
    /** The label of dest was set in the address book (fNew: its entry is new). The caller
     *  holds cs_wallet, which the book's change was made under. */
    void NoteAddress(const CDestination& dest, bool fNew);

    /** The wallet-wide balance ("*") of the filter at nMinDepth, from what is kept; false
     *  where only the walk gives it (a filter not kept, the range, an amount that failed).
     *  The caller holds cs_main and cs_wallet, and coins is current. */
    bool WalletWide(const CWallet& wallet, const CWalletCoins& coins, int nMinDepth, IsMineFilter filter,
                    CAmount& nBalance);
    /** The same of an account, before its accounting entries. */
    bool Account(const CWallet& wallet, const CWalletCoins& coins, const std::string& strAccount, int nMinDepth,
                 IsMineFilter filter, CAmount& nBalance);

    /** One transaction's amounts as the walk of "*" reads them; false where it skips the
     *  transaction (not final, immature, conflicted). The depth counts an instant lock. */
    struct WalletWideTerms {
        int nDepth = 0;
        std::list<COutputEntry> listReceived;
        std::list<COutputEntry> listSent;
        CAmount nFee = 0;
    };
    static bool ReadWalletWide(const CWalletTx& wtx, IsMineFilter filter, WalletWideTerms& terms)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** The same of an account: received at its addresses, sent from it and the fee. */
    struct AccountTerms {
        int nDepth = 0;
        CAmount nReceived = 0;
        CAmount nSent = 0;
        CAmount nFee = 0;
    };
    static bool ReadAccount(const CWalletTx& wtx, const std::string& strAccount, IsMineFilter filter,
                            AccountTerms& terms) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

private:
    /** Sums beyond the range of one amount: a wallet's history may exceed it. */
    typedef __int128 Wide;
    /** Per filter kept: ISMINE_SPENDABLE, and with ISMINE_WATCH_ONLY. */
    static const int FILTERS = 2;
    typedef std::array<CAmount, FILTERS> Amounts;
    typedef std::array<Wide, FILTERS> WideAmounts;

    /** What one settled transaction adds. */
    struct TxAmounts {
        int nHeight = 0;
        std::string strFromAccount;
        /** Sent and fee (taken from the account it is from), and their magnitudes. */
        WideAmounts anSpent{};
        WideAmounts anSpentMagnitude{};
        WideAmounts anReceived{};
        /** Received, by account (as the account's walk adds it up). */
        std::vector<std::pair<std::string, Amounts>> vReceived;
        /** The destinations of its owned outputs as its amounts name them, each once:
         *  where the address book changes what it adds. */
        std::vector<CDestination> vDestinations;
        /** Its amounts failed: only the walk answers. */
        bool fFailed = false;
    };

    /** The sums of the wallet, or of one account: what the walk's range test sees in
     *  anMagnitude. */
    struct Totals {
        WideAmounts anSpent{};
        WideAmounts anMagnitude{};
        WideAmounts anReceived{};
        std::map<int, WideAmounts> mapReceivedByHeight;
    };

    static int FilterIndex(IsMineFilter filter);
    void Update(const CWallet& wallet, const CWalletCoins& coins);
    void Rebuild(const CWallet& wallet, const CWalletCoins& coins);
    /** Works out and adds what the settled transaction wtx adds. */
    void Add(const CWallet& wallet, const CWalletTx& wtx, int nHeight);
    /** Takes out what the transaction of it added. */
    void Drop(std::map<uint256, TxAmounts>::iterator it);
    /** Too many notes: everything is worked out again. */
    void LimitNotes();
    void Count(const TxAmounts& tx, int nSign);
    /** The received sum of sums at nMinDepth, the recent blocks' instant locks asked;
     *  pstrAccount null: the wallet's. */
    Wide ReceivedAtDepth(const CWallet& wallet, const Totals& sums, const std::string* pstrAccount, int nMinDepth,
                         int nFilter) const;
    /** The answer of the kept sums of the wallet (pstrAccount null) or of an account, and
     *  of the live transactions (fnLive adds each one's), where the walk's range test
     *  cannot fail. */
    template <typename Live>
    bool Answer(const CWallet& wallet, const CWalletCoins& coins, const std::string* pstrAccount, int nMinDepth,
                IsMineFilter filter, Live fnLive, CAmount& nBalance);

    bool fRebuild = true;
    std::set<uint256> setNoted;
    std::set<CDestination> setNotedAddresses;
    std::map<uint256, TxAmounts> mapTx;
    std::map<int, std::vector<uint256>> mapTxsByHeight;
    /** (destination, id) for each of vDestinations of every transaction of mapTx. */
    std::set<std::pair<CDestination, uint256>> setTxsByDestination;
    Totals totals;
    std::map<std::string, Totals> mapAccounts;
    size_t nFailed = 0;
    /** The address book as worked out and noted since: its size and its count of labels
     *  set. */
    size_t nBookSize = 0;
    uint64_t nBookChanges = 0;
};

#endif // ZELQUENT_WALLET_WALLETAMOUNTS_H
