/*
 * Maps method names to handlers, runs them singly or in batches, and carries the RPC layer's
 * running flag and signals. RunJSONRPCBatch passes each element to RunCommand, which finds the
 * row, fires the before-command signal and calls the handler. Help text comes from the same
 * handlers, called in help mode so that they throw it. The installed table, the signal hub and the
 * flag are process-wide state. StartRPC raises the flag that batches need, InterruptRPC ends them
 * between elements, and StopRPC removes the timers.
 */
#include "rpc/server.h"

#include "logging.h"
#include "rpc/protocol.h"
#include "rpc/timer.h"
#include "seam.h"
#include "shutdown.h"
#include "textformat.h"
#include "wallet/walletinterface.h"

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

/** Written by the start-up and shutdown thread, read by handlers on the workers. */
std::atomic<bool> fRPCActive{false};

struct RPCSignalHub {
    boost::signals2::signal<void()> SignalStarted;
    boost::signals2::signal<void()> SignalStopped;
    boost::signals2::signal<void(const CRPCCommand&)> SignalBeforeCommand;
};

/** Built on first use; the signals synchronise their slot lists themselves. */
RPCSignalHub& GetRPCSignalHub()
{
    static RPCSignalHub hub;
    return hub;
}

/** Empty until start-up (or a test) installs a table. Built on first use. */
CSeamSlot<const CRPCTable>& RPCTableSlot()
{
    static const CRPCTable emptyTable{std::vector<CRPCCommand>()};
    static CSeamSlot<const CRPCTable> slot(emptyTable);
    return slot;
}

} // namespace

const CRPCTable& GetRPCTable()
{
    return RPCTableSlot().Get();
}

void SetRPCTable(const CRPCTable* ptable)
{
    RPCTableSlot().Set(ptable);
}

CRPCTable::CRPCTable(std::vector<CRPCCommand> vRowsIn) : vRows(std::move(vRowsIn))
{
    // The map points into vRows, so the loop must bind by reference and the vector must never
    // reallocate; its const type and the table's deleted copy operations keep those pointers good.
    for (const CRPCCommand& row : vRows)
        mapCommands[row.strName] = &row;
}

const CRPCCommand* CRPCTable::operator[](const std::string& strName) const
{
    const auto it = mapCommands.find(strName);
    return it == mapCommands.end() ? nullptr : it->second;
}

UniValue CRPCTable::RunCommand(const std::string& strMethod, const UniValue& params) const
{
    const CRPCCommand* pcmd = (*this)[strMethod];
    if (pcmd == nullptr)
        throw JSONRPCError(RPC_METHOD_NOT_FOUND, "Method not found");

    // A slot refuses the command by throwing; that reaches the caller unchanged.
    GetRPCSignalHub().SignalBeforeCommand(*pcmd);

    // The lookup and the signal stay outside the try, so a refusal thrown by a slot is not
    // rewritten as -1. An error object is a UniValue, not a std::exception, and so passes the
    // catch below.
    try {
        return pcmd->pfnHandler(params, false);
    } catch (const std::exception& e) {
        throw JSONRPCError(RPC_MISC_ERROR, e.what());
    }
}

std::string CRPCTable::HelpText(const std::string& strCommand) const
{
    // Ordered by category, then name.
    std::vector<std::pair<std::string, const CRPCCommand*>> vCommands;
    for (const auto& entry : mapCommands)
        vCommands.emplace_back(std::string(entry.second->strCategory) + entry.first, entry.second);
    std::sort(vCommands.begin(), vCommands.end(),
              [](const std::pair<std::string, const CRPCCommand*>& a, const std::pair<std::string, const CRPCCommand*>& b) {
                  // Different rows can have equal keys, as "a" + "bc" and "ab" + "c" do; the row
                  // address then fixes the order.
                  return a.first < b.first || (a.first == b.first && a.second < b.second);
              });

    const bool fWallet = GetWalletInterface().IsWalletLoaded();
    std::set<RPCHandlerFn> setAsked;
    std::string strRet;
    std::string strCategory;
    for (const auto& entry : vCommands) {
        const CRPCCommand& cmd = *entry.second;
        const std::string strRowCategory = cmd.strCategory;
        // A hidden command is not listed but still gets its help when asked for by its exact name.
        const bool fListed = strCommand.empty() && strRowCategory != "hidden";
        if (!fListed && strCommand != cmd.strName)
            continue;
        // Asking by name for a wallet command while no wallet is loaded therefore ends in the
        // unknown command text below.
        if (cmd.fNeedsWallet && !fWallet)
            continue;
        // Names that share a handler appear once in the full list, under the one that sorts first.
        // The insert comes after the other tests, so a skipped row does not use up its handler.
        if (!setAsked.insert(cmd.pfnHandler).second)
            continue;
        try {
            // Help arrives as the exception text; a handler that returned normally here would add
            // nothing.
            cmd.pfnHandler(NullUniValue, true);
        } catch (const std::exception& e) {
            std::string strHelp = e.what();
            if (strCommand.empty()) {
                // The full list keeps just the usage line: "stop\n\nStop ZELQuent server." becomes
                // "stop".
                const size_t nLineEnd = strHelp.find('\n');
                if (nLineEnd != std::string::npos)
                    strHelp = strHelp.substr(0, nLineEnd);
                if (strRowCategory != strCategory) {
                    if (!strCategory.empty())
                        strRet += "\n";
                    strCategory = strRowCategory;
                    std::string strHeading = strCategory;
                    if (!strHeading.empty())
                        strHeading[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(strHeading[0])));
                    strRet += "== " + strHeading + " ==\n";
                }
            }
            strRet += strHelp + "\n";
        }
    }
    if (strRet.empty())
        strRet = textformat::FormatToString("help: unknown command: %s\n", strCommand);
    // Both the collected help and the fallback text end in a newline, so the string is not empty
    // here and exactly one newline is removed.
    strRet.pop_back();
    return strRet;
}

std::string RunJSONRPCBatch(const UniValue& batch, const CRPCTable& table)
{
    UniValue replies(UniValue::VARR);
    for (size_t i = 0; i < batch.size(); i++) {
        const UniValue& element = batch[i];
        // Shutdown must not wait for the rest of a long batch: what has not run gets no reply.
        if (!IsRPCRunning())
            break;
        JSONRequest jreq;
        try {
            jreq.parse(element);
            // The copy of the parameters goes with the request (the batch itself is wiped by
            // its owner).
            struct WipeParams {
                const UniValue& params;
                // Runs on success and on a throw alike: after RunCommand has finished with the
                // parameters, and before a catch block builds its reply.
                ~WipeParams() { WipeJSONValue(params); }
            } wipeParams{jreq.params};
            const UniValue result = table.RunCommand(jreq.method, jreq.params);
            replies.push_back(MakeJSONRPCReply(result, NullUniValue, jreq.id));
        } catch (const UniValue& objError) {
            replies.push_back(MakeJSONRPCReply(NullUniValue, objError, jreq.id));
        } catch (const std::exception& e) {
            // A handler's runtime error has already become a -1 error object in RunCommand; what
            // lands here was thrown outside the handler, for instance by a before-command slot,
            // and gets the parse error code.
            replies.push_back(MakeJSONRPCReply(NullUniValue, JSONRPCError(RPC_PARSE_ERROR, e.what()), jreq.id));
        }
    }
    return WriteJSONRPCText(replies);
}

bool StartRPC()
{
    LogIfCategory("rpc", "Starting RPC\n");
    // Set before the signal, so a started slot that asks IsRPCRunning already sees true.
    fRPCActive = true;
    GetRPCSignalHub().SignalStarted();
    return true;
}

void InterruptRPC()
{
    LogIfCategory("rpc", "Interrupting RPC\n");
    fRPCActive = false;
}

void StopRPC()
{
    LogIfCategory("rpc", "Stopping RPC\n");
    DeleteAllRPCTimers();
    GetRPCSignalHub().SignalStopped();
}

bool IsRPCRunning()
{
    return fRPCActive;
}

boost::signals2::connection OnRPCStarted(std::function<void()> slot)
{
    return GetRPCSignalHub().SignalStarted.connect(slot);
}

boost::signals2::connection OnRPCStopped(std::function<void()> slot)
{
    return GetRPCSignalHub().SignalStopped.connect(slot);
}

boost::signals2::connection OnRPCPreCommand(std::function<void(const CRPCCommand&)> slot)
{
    return GetRPCSignalHub().SignalBeforeCommand.connect(slot);
}

UniValue help(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "help ( \"command\" )\n"
            "\nList all commands, or get help for a specified command.\n"
            "\nArguments:\n"
            "1. \"command\"     (string, optional) The command to get help on\n"
            "\nResult:\n"
            "\"text\"     (string) The help text\n");

    std::string strCommand;
    if (params.size() > 0)
        strCommand = params[0].get_str();
    // Reads the installed table, which need not be the one RunJSONRPCBatch was given. An empty
    // string argument gives the full list, just as no argument does.
    return GetRPCTable().HelpText(strCommand);
}

UniValue stop(const UniValue& params, bool fHelpOnly)
{
    // One parameter is accepted and ignored.
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "stop\n"
            "\nStop ZELQuent server.");
    // The shutdown itself runs later, on the main thread.
    StartShutdown();
    return "ZELQuent server stopping";
}
