#ifndef ZELQUENT_UI_INTERFACE_H
#define ZELQUENT_UI_INTERFACE_H

#include <cstdint>
#include <string>

#include <boost/optional.hpp>
#include <boost/signals2/last_value.hpp>
#include <boost/signals2/signal.hpp>

#include "uint256.h"

/** Kind of change carried by change notifications (alerts here, wallet entries elsewhere). */
enum ChangeType {
    CHANGE_NEW = 0,
    CHANGE_UPDATED = 1,
    CHANGE_DELETED = 2,
};

/** Style words of MessageBoxRequest. The console handler knows the three exact values. */
const unsigned int STYLE_INFORMATION = 0;
const unsigned int STYLE_WARNING = 0x10000401;
const unsigned int STYLE_ERROR = 0x10000402;
/** Asks a graphical front end for an abort button (start-up's rebuild question). */
const unsigned int STYLE_ABORT_BUTTON = 0x40000;
/** The message must not be written to the log. */
const unsigned int STYLE_SECURE = 0x40000000;

/**
 * Broadcast signals from the node core to whatever front end is connected. Handlers
 * run in connection order, on the raising thread.
 *
 * The hub knows no type above this layer: the wallet-loaded notification carries the
 * wallet, so the wallet declares it beside its loader (WalletLoadedSignal, wallet/walletload.h).
 */
class CUISignalHub
{
public:
    /** Result of the last handler; raising it with no handler is an error of the signal library. */
    boost::signals2::signal<bool(const std::string& message, const std::string& caption, unsigned int style),
                            boost::signals2::last_value<bool>>
        MessageBoxRequest;

    /** Start-up progress text. */
    boost::signals2::signal<void(const std::string& message)> StartupProgressText;

    /** The last handler's translation, or no value when nobody answers. */
    boost::signals2::signal<std::string(const char* psz)> TranslateRequest;

    /** New number of peer connections. */
    boost::signals2::signal<void(int newNumConnections)> PeerCountChanged;

    /** An alert was accepted (CHANGE_NEW) or a cancelled one dropped (CHANGE_DELETED). */
    boost::signals2::signal<void(const uint256& hash, ChangeType status)> AlertStatusChanged;

    /** Progress of a long job (title, percent 0 to 100). */
    boost::signals2::signal<void(const std::string& title, int nProgress)> ProgressUpdate;

    /** The best chain advanced to this block. */
    boost::signals2::signal<void(const uint256& hashNewTip)> ChainTipChanged;

    /**
     * Raised by best-chain activation for a new tip whose block is over 1,000,000 bytes
     * and no more than 299 seconds older than the adjusted time (size, block hash).
     */
    boost::signals2::signal<void(int nBlockSize, const uint256& hashBlock)> BlockSizeNotice;

    /** The ban list changed. */
    boost::signals2::signal<void()> BanListChanged;

    /** Disconnects every handler of every signal: the hub as built (the tests between cases). */
    void DisconnectAll();
};

/**
 * The process-wide hub. Built before main with every signal empty (it runs no code of
 * ours); the signals lock themselves. Owner: start-up connects the console handlers
 * (ConnectConsoleHandlers); subsystems raise and connect as they start; the tests between
 * cases disconnect everything (DisconnectAll).
 */
extern CUISignalHub uiSignals;

/** Every user-facing text passes here: the front end's translation, else the text itself. */
std::string TranslateText(const char* psz);

#endif // ZELQUENT_UI_INTERFACE_H
