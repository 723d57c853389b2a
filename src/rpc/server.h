#ifndef ZELQUENT_RPC_SERVER_H
#define ZELQUENT_RPC_SERVER_H

#include <univalue.h>

#include <boost/signals2/connection.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

/**
 * The RPC command table and dispatcher, the RPC layer's start, interrupt and stop with
 * the signals other subsystems hook into, and the running flag that long waits poll.
 *
 * Handler contract (RPCHandlerFn): called with the JSON parameter array and fHelpOnly
 * false it returns the result. With fHelpOnly set (the parameters are then null), or with
 * parameters of the wrong number or shape, it throws a runtime error whose text is its
 * full help text: the usage line first, a blank line, then the description. Failures with
 * their own code are thrown as JSONRPCError objects; the dispatcher turns any other
 * runtime error into error -1 with its text.
 */
typedef UniValue (*RPCHandlerFn)(const UniValue& params, bool fHelpOnly);

/**
 * One row of the command table. Each layer exports its own rows (the RPC layer's in
 * rpc/commandrows.h); the node layer puts them in command-list order and installs the
 * daemon's table. A table keeps its own copy of its rows.
 */
struct CRPCCommand {
    /** The help group; "hidden" keeps a command out of the full list. */
    const char* strCategory;
    /** The method name, matched exactly. */
    const char* strName;
    RPCHandlerFn pfnHandler;
    /** May run while the node is in safe mode (read by the before-command hook). */
    bool fSafeModeOk;
    /** Carried in every row; nothing reads it: the dispatcher serialises no command. */
    bool fThreadSafe;
    /** Needs a loaded wallet: refused without one and left out of help. */
    bool fNeedsWallet;
};

/**
 * Method name -> row, in byte-wise name order, built from the rows in row order: a later
 * row with a name already present replaces the earlier one. Never changed after it is
 * built, so lookups take no lock; pointers to its rows stay valid while the table lives.
 */
class CRPCTable
{
public:
    explicit CRPCTable(std::vector<CRPCCommand> vRowsIn);
    CRPCTable(const CRPCCommand* pRowsIn, size_t nRowsIn)
        : CRPCTable(std::vector<CRPCCommand>(pRowsIn, pRowsIn + nRowsIn))
    {
    }
    CRPCTable(const CRPCTable&) = delete;
    CRPCTable& operator=(const CRPCTable&) = delete;

    /** The row of a name, or null. */
    const CRPCCommand* operator[](const std::string& strName) const;

    /** Every row, in row order (replaced rows included). */
    const std::vector<CRPCCommand>& Rows() const { return vRows; }

    /**
     * Runs one command: -32601 "Method not found" for an unknown name; the before-command
     * signal may refuse it by throwing; a handler's runtime error becomes -1 with its
     * text, a thrown error object passes unchanged.
     */
    UniValue RunCommand(const std::string& strMethod, const UniValue& params) const;

    /** The full list (usage lines by category) for an empty name, else that command's help. */
    std::string HelpText(const std::string& strCommand) const;

private:
    const std::vector<CRPCCommand> vRows;
    std::map<std::string, const CRPCCommand*> mapCommands; // built by the constructor, then constant
};

/**
 * The installed table, which the HTTP handler and the help command run commands from.
 * Owner: start-up installs the daemon's (InstallSeams) before the HTTP workers start;
 * tests install their own. The pointer is atomic; the table must outlive its
 * installation. Until one is installed the table is empty, so every method is answered
 * "Method not found"; null restores that.
 */
const CRPCTable& GetRPCTable();
void SetRPCTable(const CRPCTable* ptable);

/**
 * Runs every element of a batch in order and returns the reply array as compact JSON
 * and "\n". A failing element never stops the batch; once the RPC layer is stopping it
 * ends between elements, and the elements not run get no reply (their ids tell).
 */
std::string RunJSONRPCBatch(const UniValue& batch, const CRPCTable& table);

/** Logs, sets the running flag and fires the started signal; always true. */
bool StartRPC();
/** Clears the running flag: block waits and long polls give up at their next wake-up. */
void InterruptRPC();
/** Deletes every RPC timer and fires the stopped signal. */
void StopRPC();
/** The running flag (true between StartRPC and InterruptRPC); lock-free. */
bool IsRPCRunning();

/**
 * Slots run on the thread that fires the signal, in connection order; what a slot throws
 * reaches the code that fired it. The daemon keeps its slots for the life of the process;
 * the connection lets a test take its slot out again.
 */
boost::signals2::connection OnRPCStarted(std::function<void()> slot);
boost::signals2::connection OnRPCStopped(std::function<void()> slot);
boost::signals2::connection OnRPCPreCommand(std::function<void(const CRPCCommand&)> slot);

/** The two commands of the table itself. */
UniValue help(const UniValue& params, bool fHelpOnly);
UniValue stop(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_SERVER_H
