#include "initoptions.h"

#include "chainparams.h"
#include "chainparamsbase.h"
#include "chainstate.h"
#include "clientversion.h"
#include "initparams.h"
#include "script/sigcache.h"
#include "script/standard.h"
#include "textformat.h"
#include "ui_interface.h"
#include "util.h"
#include "utilmoneystr.h"
#include "utilstrencodings.h"

#include <boost/thread/thread.hpp>

#include <utility>

namespace {

// The Tor controller's default endpoint; the help quotes the value it connects to.
const char* const DEFAULT_TOR_CONTROL = "127.0.0.1:9051";
// An example address from the documentation range (RFC 5737).
const char* const EXAMPLE_MASTERNODE_IP = "192.0.2.1";
const int COPYRIGHT_YEAR = 2026;

std::string Tr(const char* psz)
{
    return TranslateText(psz);
}

/** A translated text with its values inserted. */
template <typename... Args>
std::string TrFormat(const char* psz, const Args&... args)
{
    return FormatToString(TranslateText(psz), args...);
}

/** The texts of the options that act at start-up end in "on startup", translated apart. */
std::string OnStartup(const char* psz)
{
    return Tr(psz) + " " + Tr("on startup");
}

/** Appends groups and entries in output order. */
class CatalogueWriter
{
public:
    void Group(const char* pszHeading) { vGroups.push_back(HelpGroup{Tr(pszHeading), {}}); }
    void Add(const char* pszOption, std::string strText) { Append(pszOption, std::move(strText), false); }
    void AddDebug(const char* pszOption, std::string strText) { Append(pszOption, std::move(strText), true); }
    std::vector<HelpGroup> Take() { return std::move(vGroups); }

private:
    void Append(const char* pszOption, std::string strText, bool fDebugOnly)
    {
        vGroups.back().vEntries.push_back(HelpEntry{pszOption, std::move(strText), fDebugOnly});
    }

    std::vector<HelpGroup> vGroups;
};

std::string FormatFeeRate(const CFeeRate& rate)
{
    return FormatAmount(rate.GetFee(1000));
}

} // namespace

std::vector<HelpGroup> BuildHelpCatalogue()
{
    const CChainParams& mainParams = Params(CBaseChainParams::MAIN);
    const CChainParams& testParams = Params(CBaseChainParams::TESTNET);
    // The initial values of the settings the help quotes; options have not been applied.
    const StartupParameters initial;
    const int nHardwareThreads = static_cast<int>(boost::thread::hardware_concurrency());

    CatalogueWriter w;

    w.Group("Options:");
    w.Add("-?", Tr("Show this help message and exit"));
    w.Add("-version", Tr("Show the version and licence, then exit"));
    w.Add("-alertnotify=<cmd>", Tr("Execute command when a relevant alert is received or we see a really long fork (%s in cmd is replaced by message)"));
    w.Add("-alerts", TrFormat("Receive and display P2P network alerts (default: %u)", initial.fAcceptAlerts));
    w.Add("-blocknotify=<cmd>", Tr("Execute command when the best block changes (%s in cmd is replaced by block hash)"));
    w.Add("-blocksizenotify=<cmd>", Tr("Execute command when the best block changes and its size is over (%s in cmd is replaced by block hash, %d with the block size)"));
    w.Add("-checkblocks=<n>", TrFormat("How many blocks to check at startup (default: %u, 0 = all)", 500));
    w.Add("-conf=<file>", TrFormat("Specify configuration file (default: %s)", "zelquent.conf"));
    w.Add("-datadir=<dir>", Tr("Use <dir> as the data directory"));
    w.Add("-dbcache=<n>", TrFormat("Set database cache size in megabytes (%d to %d, default: %d)", 4, 4096, 100));
    w.Add("-loadblock=<file>", OnStartup("Imports blocks from external blk000??.dat file"));
    w.Add("-maxreorg=<n>", TrFormat("Set the Maximum reorg depth (default: %u)", mainParams.MaxReorganizationDepth()));
    w.Add("-maxorphantx=<n>", TrFormat("Keep at most <n> unconnectable transactions in memory (default: %u)", 100));
    w.Add("-par=<n>", TrFormat("Set the number of script verification threads (%u to %d, 0 = auto, <0 = leave that many cores free, default: %d)",
                               -nHardwareThreads, MAX_SCRIPTCHECK_THREADS, 0));
    w.Add("-reindex", OnStartup("Rebuild block chain index from current blk000??.dat files"));
    w.Add("-reindexaccumulators", OnStartup("Reindex the accumulator database"));
    w.Add("-reindexmoneysupply", OnStartup("Reindex the ZELQ and zZELQ money supply statistics"));
    w.Add("-resync", OnStartup("Delete blockchain folders and resync from scratch"));
    w.Add("-txindex", TrFormat("Maintain a full transaction index, used by the getrawtransaction rpc call (default: %u)", DEFAULT_TXINDEX ? 1 : 0));
    w.Add("-forcestart", OnStartup("Attempt to force blockchain corruption recovery"));

    w.Group("Connection options:");
    w.Add("-addnode=<ip>", Tr("Connect to this node and keep the connection open (may be given more than once)"));
    w.Add("-banscore=<n>", TrFormat("Threshold for disconnecting misbehaving peers (default: %u)", 100));
    w.Add("-bantime=<n>", TrFormat("Number of seconds to keep misbehaving peers from reconnecting (default: %u)", 86400));
    w.Add("-bind=<addr>", Tr("Bind to given address and always listen on it. Use [host]:port notation for IPv6"));
    w.Add("-connect=<ip>", Tr("Connect to this node only (may be given more than once)"));
    w.Add("-discover", Tr("Discover own IP address (default: 1 when listening and no -externalip)"));
    w.Add("-dns", Tr("Allow DNS lookups for -addnode, -seednode and -connect") + " " + Tr("(default: 1)"));
    w.Add("-dnsseed", Tr("Query for peer addresses via DNS lookup, if low on addresses (default: 1 unless -connect)"));
    w.Add("-externalip=<ip>", Tr("Announce this address as the node's own public address"));
    w.Add("-forcednsseed", TrFormat("Always query for peer addresses via DNS lookup (default: %u)", 0));
    w.Add("-listen", Tr("Accept connections from outside (default: 1 if no -proxy or -connect)"));
    w.Add("-listenonion", TrFormat("Automatically create Tor hidden service (default: %d)", 1));
    w.Add("-maxconnections=<n>", TrFormat("Maintain at most <n> connections to peers (default: %u)", DEFAULT_MAX_PEER_CONNECTIONS));
    w.Add("-maxreceivebuffer=<n>", TrFormat("Maximum per-connection receive buffer, <n>*1000 bytes (default: %u)", 5000));
    w.Add("-maxsendbuffer=<n>", TrFormat("Maximum per-connection send buffer, <n>*1000 bytes (default: %u)", 1000));
    w.Add("-onion=<ip:port>", TrFormat("Use separate SOCKS5 proxy to reach peers via Tor hidden services (default: %s)", "-proxy"));
    w.Add("-onlynet=<net>", Tr("Only connect to nodes in network <net> (ipv4, ipv6 or onion)"));
    w.Add("-permitbaremultisig", TrFormat("Relay non-P2SH multisig (default: %u)", initial.fIsBareMultisigStd));
    w.Add("-peerbloomfilters", TrFormat("Support filtering of blocks and transaction with bloom filters (default: %u)", 1));
    w.Add("-peerbloomfilterszc", TrFormat("Support the zerocoin light node protocol (default: %u)", 0));
    w.Add("-port=<port>", TrFormat("Listen for connections on <port> (default: %u or testnet: %u)", mainParams.DefaultPort(), testParams.DefaultPort()));
    w.Add("-proxy=<ip:port>", Tr("Connect through SOCKS5 proxy"));
    w.Add("-proxyrandomize", TrFormat("Randomize credentials for every proxy connection. This enables Tor stream isolation (default: %u)", 1));
    w.Add("-seednode=<ip>", Tr("Connect to a node to retrieve peer addresses, and disconnect"));
    w.Add("-timeout=<n>", TrFormat("Specify connection timeout in milliseconds (minimum: 1, default: %d)", DEFAULT_CONNECT_TIMEOUT));
    w.Add("-torcontrol=<ip>:<port>", TrFormat("Tor control port to use if onion listening enabled (default: %s)", DEFAULT_TOR_CONTROL));
    w.Add("-torpassword=<pass>", Tr("Tor control port password (default: empty)"));
    w.Add("-upnp", TrFormat("Use UPnP to map the listening port (default: %u)", 0));
    w.Add("-whitebind=<addr>", Tr("Bind to given address and whitelist peers connecting to it. Use [host]:port notation for IPv6"));
    w.Add("-whitelist=<netmask>", Tr("Whitelist peers connecting from the given netmask or IP address. Can be specified multiple times.") + " " +
                                      Tr("Whitelisted peers cannot be DoS banned and their transactions are always relayed, even if they are already in the mempool, useful e.g. for a gateway"));

    w.Group("Wallet options:");
    w.Add("-backuppath=<dir|file>", Tr("Specify custom backup path to add a copy of any wallet backup. If set as dir, every backup generates a timestamped file. If set as file, will rewrite to that file every backup."));
    w.Add("-createwalletbackups=<n>", Tr("Number of automatic wallet backups (default: 10)"));
    w.Add("-custombackupthreshold=<n>", TrFormat("Number of custom location backups to retain (default: %d)", 1));
    w.Add("-disablewallet", Tr("Run without a wallet; the wallet RPC commands are then disabled"));
    w.Add("-keypool=<n>", TrFormat("Set key pool size to <n> (default: %u)", 100));
    w.AddDebug("-mintxfee=<amt>", TrFormat("Fees (in ZELQ/Kb) smaller than this are considered zero fee for transaction creation (default: %s)", FormatFeeRate(initial.minTxFee)));
    w.Add("-paytxfee=<amt>", TrFormat("Fee (in ZELQ/kB) to add to transactions you send (default: %s)", FormatFeeRate(initial.payTxFee)));
    w.Add("-rescan", OnStartup("Rescan the block chain for missing wallet transactions"));
    w.Add("-salvagewallet", OnStartup("Attempt to recover private keys from a corrupt wallet.dat"));
    w.Add("-sendfreetransactions", TrFormat("Send transactions as zero-fee transactions if possible (default: %u)", 0));
    // The default the node reads: the help says what leaving the option out does.
    w.Add("-spendzeroconfchange", TrFormat("Spend unconfirmed change when sending transactions (default: %u)", initial.bSpendZeroConfChange));
    w.Add("-disablesystemnotifications", TrFormat("Disable OS notifications for incoming transactions (default: %u)", 0));
    w.Add("-txconfirmtarget=<n>", TrFormat("If paytxfee is not set, include enough fee so transactions begin confirmation on average within n blocks (default: %u)", initial.nTxConfirmTarget));
    w.Add("-maxtxfee=<amt>", TrFormat("Maximum total fees to use in a single wallet transaction, setting too low may abort large transactions (default: %s)", FormatAmount(initial.maxTxFee)));
    w.Add("-upgradewallet", OnStartup("Upgrade wallet to latest format"));
    w.Add("-wallet=<file>", Tr("Specify wallet file (within data directory)") + " " + TrFormat("(default: %s)", initial.strWalletFile));
    w.Add("-walletnotify=<cmd>", Tr("Execute command when a wallet transaction changes (%s in cmd is replaced by TxID)"));
    w.Add("-zapwallettxes=<mode>", Tr("Delete all wallet transactions and only recover those parts of the blockchain through -rescan on startup") + " " +
                                       Tr("(1 = keep tx meta data e.g. account owner and payment request information, 2 = drop tx meta data)"));

    w.Group("ZeroMQ notification options:");
    w.Add("-zmqpubhashblock=<address>", Tr("Enable publish hash block in <address>"));
    w.Add("-zmqpubhashtx=<address>", Tr("Enable publish hash transaction in <address>"));
    w.Add("-zmqpubhashtxlock=<address>", Tr("Enable publish hash transaction (locked via RorurO) in <address>"));
    w.Add("-zmqpubrawblock=<address>", Tr("Enable publish raw block in <address>"));
    w.Add("-zmqpubrawtx=<address>", Tr("Enable publish raw transaction in <address>"));
    w.Add("-zmqpubrawtxlock=<address>", Tr("Enable publish raw transaction (locked via RorurO) in <address>"));

    w.Group("Debugging/Testing options:");
    w.Add("-uacomment=<cmt>", Tr("Append a comment to the user agent announced to peers"));
    w.AddDebug("-checkblockindex", FormatToString("Do a full consistency check for mapBlockIndex, setBlockIndexCandidates, chainActive and mapBlocksUnlinked occasionally. Also sets -checkmempool (default: %u)",
                                                  mainParams.DefaultConsistencyChecks()));
    w.AddDebug("-checkmempool=<n>", FormatToString("Run checks every <n> transactions (default: %u)", mainParams.DefaultConsistencyChecks()));
    w.AddDebug("-checkpoints", TrFormat("Only accept block chain matching built-in checkpoints (default: %u)", initial.fCheckpointsEnabled));
    w.AddDebug("-dblogsize=<n>", TrFormat("Flush database activity from memory pool to disk log every <n> megabytes (default: %u)", 100));
    w.AddDebug("-disablesafemode", TrFormat("Disable safemode, override a real safe mode event (default: %u)", 0));
    w.AddDebug("-testsafemode", TrFormat("Force safe mode (default: %u)", 0));
    w.AddDebug("-dropmessagestest=<n>", Tr("Randomly drop 1 of every <n> network messages"));
    w.AddDebug("-fuzzmessagestest=<n>", Tr("Randomly fuzz 1 of every <n> network messages"));
    w.AddDebug("-flushwallet", TrFormat("Run a thread to flush wallet periodically (default: %u)", 1));
    w.AddDebug("-maxreorg", TrFormat("Use a custom max chain reorganization depth (default: %u)", 100));
    w.AddDebug("-stopafterblockimport", TrFormat("Stop running after importing blocks from disk (default: %u)", 0));
    w.AddDebug("-sporkkey=<privkey>", Tr("Sign sporks with this private key (spork administrators only)"));
    // The category list is not translated, and nothing separates the two middle sentences.
    w.Add("-debug=<category>", TrFormat("Output debugging information (default: %u, supplying <category> is optional)", 0) + ". " +
                                   Tr("If <category> is not supplied, output all debugging information.") + Tr("<category> can be:") + " " +
                                   "addrman, alert, bench, coindb, db, lock, rand, rpc, selectcoins, tor, mempool, net, proxy, http, libevent, zelquent, (obfuscation, vexlix, masternode, mnpayments, mnbudget, zero, precompute, staking)" +
                                   ".");
    w.AddDebug("-nodebug", "Turn off debugging messages, same as -debug=0");
    w.Add("-gen", TrFormat("Generate coins (default: %u)", 0));
    w.Add("-genproclimit=<n>", TrFormat("Set the number of threads for coin generation if enabled (-1 = all cores, default: %d)", 1));
    w.Add("-help-debug", Tr("Show all debugging options (usage: --help -help-debug)"));
    w.Add("-logips", TrFormat("Include IP addresses in debug output (default: %u)", 0));
    w.Add("-logtimestamps", TrFormat("Prepend debug output with timestamp (default: %u)", 1));
    w.AddDebug("-limitfreerelay=<n>", TrFormat("Continuously rate-limit free transactions to <n>*1000 bytes per minute (default:%u)", 15));
    w.AddDebug("-relaypriority", TrFormat("Require high priority for relaying free or low-fee transactions (default:%u)", 1));
    w.AddDebug("-maxsigcachesize=<n>", TrFormat("Limit size of signature cache to <n> entries (default: %u)", DEFAULT_MAX_SIG_CACHE_SIZE));
    w.Add("-maxtipage=<n>", FormatToString("Maximum tip age in seconds to consider node in initial block download (default: %u)", initial.nMaxTipAge));
    w.Add("-minrelaytxfee=<amt>", TrFormat("Fees (in ZELQ/Kb) smaller than this are considered zero fee for relaying (default: %s)", FormatFeeRate(initial.minRelayTxFee)));
    w.Add("-printtoconsole", TrFormat("Send trace/debug info to console instead of debug.log file (default: %u)", 0));
    w.AddDebug("-printpriority", TrFormat("Log transaction priority and fee per kB when mining blocks (default: %u)", 0));
    w.AddDebug("-privdb", TrFormat("Sets the DB_PRIVATE flag in the wallet db environment (default: %u)", 1));
    w.AddDebug("-regtest", Tr("Enter regression test mode, which uses a special chain in which blocks can be solved instantly.") + " " +
                               Tr("This is intended for regression testing tools and app development.") + " " +
                               Tr("In this mode -genproclimit controls how many blocks are generated immediately."));
    w.Add("-shrinkdebugfile", Tr("Shrink debug.log file on client startup (default: 1 when no -debug)"));
    w.Add("-testnet", Tr("Use the test network"));
    w.Add("-litemode=<n>", TrFormat("Disable all ZELQuent specific functionality (Masternodes, Zerocoin, RorurO, Budgeting) (0-1, default: %u)", 0));

    w.Group("Staking options:");
    w.Add("-staking=<n>", TrFormat("Enable staking functionality (0-1, default: %u)", 1));
    w.Add("-zelqstake=<n>", TrFormat("Enable or disable staking functionality for ZELQ inputs (0-1, default: %u)", 1));
    w.Add("-zzelqstake=<n>", TrFormat("Enable or disable staking functionality for zZELQ inputs (0-1, default: %u)", 1));
    w.Add("-reservebalance=<amt>", Tr("Keep the specified amount available for spending at all times (default: 0)"));
    w.AddDebug("-printstakemodifier", Tr("Log how each stake modifier is computed"));
    w.AddDebug("-printcoinstake", Tr("Log the details of coin-stake creation"));

    w.Group("Masternode options:");
    w.Add("-masternode=<n>", TrFormat("Enable the client to act as a masternode (0-1, default: %u)", 0));
    w.Add("-mnconf=<file>", TrFormat("Specify masternode configuration file (default: %s)", "masternode.conf"));
    w.Add("-mnconflock=<n>", TrFormat("Lock masternodes from masternode configuration file (default: %u)", 1));
    w.Add("-masternodeprivkey=<n>", Tr("Private key this masternode signs its announcements and pings with"));
    w.Add("-masternodeaddr=<n>", TrFormat("Set external address:port to get to this masternode (example: %s)",
                                          FormatToString("%s:%d", EXAMPLE_MASTERNODE_IP, mainParams.DefaultPort())));
    w.Add("-budgetvotemode=<mode>", Tr("Change automatic finalized budget voting behavior. mode=auto: Vote for only exact finalized budget match to my generated budget. (string, default: auto)"));

    w.Group("Zerocoin options:");
    w.Add("-enablezeromint=<n>", TrFormat("Enable automatic Zerocoin minting (0-1, default: %u)", 1));
    w.Add("-enableautoconvertaddress=<n>", TrFormat("Enable automatic Zerocoin minting from specific addresses (0-1, default: %u)", initial.fEnableAutoConvertAddress));
    w.Add("-zeromintpercentage=<n>", TrFormat("Percentage of automatically minted Zerocoin  (1-100, default: %u)", 10));
    w.Add("-preferredDenom=<n>", TrFormat("Preferred Denomination for automatically minted Zerocoin  (1/5/10/50/100/500/1000/5000), 0 for no preference. default: %u)", 0));
    w.Add("-backupzzelq=<n>", TrFormat("Enable automatic wallet backups triggered after each zZELQ minting (0-1, default: %u)", 1));
    w.Add("-precompute=<n>", TrFormat("Enable precomputation of zZELQ spends and stakes (0-1, default %u)", 1));
    w.Add("-precomputecachelength=<n>", TrFormat("Set the number of included blocks to precompute per cycle. (minimum: %d) (maximum: %d) (default: %d)", 500, 2000, 1000));
    w.Add("-zzelqbackuppath=<dir|file>", Tr("Specify custom backup path to add a copy of any automatic zZELQ backup. If set as dir, every backup generates a timestamped file. If set as file, will rewrite to that file every backup. If backuppath is set as well, 4 backups will happen"));
    w.Add("-reindexzerocoin=<n>", TrFormat("Delete all zerocoin spends and mints that have been recorded to the blockchain database and reindex them (0-1, default: %u)", 0));

    w.Group("RorurO options:");
    w.Add("-enablevexlitx=<n>", TrFormat("Enable RorurO, show confirmations for locked transactions (bool, default: %s)", DEFAULT_ENABLE_VEXLITX ? "true" : "false"));
    w.Add("-vexlitxdepth=<n>", TrFormat("Show N confirmations for a successfully locked transaction (0-9999, default: %u)", DEFAULT_VEXLITX_DEPTH));

    w.Group("Node relay options:");
    w.Add("-datacarrier", TrFormat("Relay and mine data carrier transactions (default: %u)", 1));
    w.Add("-datacarriersize", TrFormat("Maximum size of data in data carrier transactions we relay and mine (default: %u)", DEFAULT_DATACARRIER_SIZE));
    w.AddDebug("-blockversion=<n>", "Override block version to test forking scenarios");

    w.Group("Block creation options:");
    w.Add("-blockminsize=<n>", TrFormat("Set minimum block size in bytes (default: %u)", 0));
    w.Add("-blockmaxsize=<n>", TrFormat("Set maximum block size in bytes (default: %d)", 750000));
    w.Add("-blockprioritysize=<n>", TrFormat("Set maximum size of high-priority/low-fee transactions in bytes (default: %d)", 50000));

    w.Group("RPC server options:");
    w.Add("-server", Tr("Accept JSON-RPC commands"));
    w.Add("-rest", TrFormat("Accept public REST requests (default: %u)", 0));
    w.Add("-rpcbind=<addr>", Tr("Bind to given address to listen for JSON-RPC connections. Use [host]:port notation for IPv6. This option can be specified multiple times (default: bind to all interfaces)"));
    w.Add("-rpccookiefile=<loc>", Tr("Location of the auth cookie (default: data dir)"));
    w.Add("-rpcuser=<user>", Tr("User name for JSON-RPC connections"));
    w.Add("-rpcpassword=<pw>", Tr("Password for JSON-RPC connections"));
    w.Add("-rpcport=<port>", TrFormat("Listen for JSON-RPC connections on <port> (default: %u or testnet: %u)",
                                      BaseParams(CBaseChainParams::MAIN).RPCPort(), BaseParams(CBaseChainParams::TESTNET).RPCPort()));
    w.Add("-rpcallowip=<ip>", Tr("Allow JSON-RPC connections from specified source. Valid for <ip> are a single IP (e.g. 192.0.2.4), a network/netmask (e.g. 192.0.2.0/255.255.255.0) or a network/CIDR (e.g. 192.0.2.0/24). This option can be specified multiple times"));
    w.Add("-rpcthreads=<n>", TrFormat("Set the number of threads to service RPC calls (default: %d)", 4));
    w.AddDebug("-rpcworkqueue=<n>", FormatToString("Set the depth of the work queue to service RPC calls (default: %d)", 16));
    w.AddDebug("-rpcservertimeout=<n>", FormatToString("Timeout during HTTP requests (default: %d)", 30));
    w.Add("-rpcmaxconnections=<n>", TrFormat("Keep at most <n> connections to the RPC server open; more are closed at once (default: %d)", 100));
    w.Add("-blockspamfilter=<n>", TrFormat("Use block spam filter (default: %u)", 1));
    w.Add("-blockspamfiltermaxsize=<n>", TrFormat("Maximum size of the list of indexes in the block spam filter (default: %u)", 20));
    w.Add("-blockspamfiltermaxavg=<n>", TrFormat("Maximum average size of an index occurrence in the block spam filter (default: %u)", 10));

    return w.Take();
}

std::string BuildHelpText()
{
    const bool fShowDebug = GetArgBool("-help-debug", false);
    std::string strText;
    for (const HelpGroup& group : BuildHelpCatalogue()) {
        strText += FormatHelpGroup(group.strHeading);
        for (const HelpEntry& entry : group.vEntries) {
            if (!entry.fDebugOnly || fShowDebug)
                strText += FormatHelpOption(entry.strOption, entry.strText);
        }
    }
    return strText;
}

std::string BuildLicenceText()
{
    return "\n" + TrFormat("Copyright (C) %d %s", COPYRIGHT_YEAR, "The ZELQ developers") + "\n\n" +
           WrapParagraph(Tr("This is free software, distributed under the MIT software license (see https://opensource.org/licenses/MIT). It comes with no warranty of any kind."), 79) +
           "\n\n" +
           WrapParagraph(Tr("ZELQuent Core is built on Boost, OpenSSL, libsecp256k1, LevelDB, libevent, ZeroMQ, GMP, Berkeley DB, miniupnpc and UniValue; our thanks go to their authors. Each is used under its own licence."), 79) +
           "\n";
}

std::string BuildVersionHeader()
{
    std::string strHeader = Tr("ZELQuent Core Daemon") + " " + Tr("version") + " " + GetClientBuildString();
    if (!strClientDate.empty())
        strHeader += " (" + strClientDate + ")";
    return strHeader + "\n";
}

bool HelpOrVersionRequested()
{
    return IsArgSet("-?") || IsArgSet("-help") || IsArgSet("-version");
}

std::string BuildHelpOrVersionText()
{
    std::string strText = BuildVersionHeader();
    if (IsArgSet("-version"))
        return strText + BuildLicenceText();
    // The usage column is 42 characters wide.
    strText += "\n" + Tr("Usage:") + "\n" + "  zelquentd [options]                     " + Tr("Start ZELQuent Core Daemon") + "\n";
    return strText + "\n" + BuildHelpText();
}
