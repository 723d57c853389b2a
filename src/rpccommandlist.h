#ifndef ZELQUENT_RPCCOMMANDLIST_H
#define ZELQUENT_RPCCOMMANDLIST_H

#include "rpc/server.h"

#include <vector>

/**
 * The daemon's command list: every JSON-RPC command it answers, by category and name, in
 * table order. The rows themselves
 * (handler and flags) come from the layers, each exporting its own; the list gives their
 * order, which decides the row a repeated name keeps (the later one).
 */
struct RPCCommandListEntry {
    const char* pszCategory;
    const char* pszName;
};

/** The 164 entries, in table order. */
std::vector<RPCCommandListEntry> RPCCommandList();

/**
 * The rows of the layers in command-list order. Listed commands that no layer has a row
 * for are left out; a row the list does not name, or a row given twice, is a mistake in
 * the code and throws std::logic_error naming it.
 */
std::vector<CRPCCommand> OrderRPCCommandRows(const std::vector<std::vector<CRPCCommand>>& vLayerRows);

/**
 * The daemon's table: the rows of every layer that has any, in command-list order. Built
 * on first use (by start-up, InstallSeams); lives until the process ends.
 */
const CRPCTable& DaemonRPCTable();

#endif // ZELQUENT_RPCCOMMANDLIST_H
