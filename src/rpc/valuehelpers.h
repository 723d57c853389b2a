#ifndef ZELQUENT_RPC_VALUEHELPERS_H
#define ZELQUENT_RPC_VALUEHELPERS_H

#include "amount.h"
#include "uint256.h"

#include <univalue.h>

#include <list>
#include <map>
#include <string>
#include <vector>

/**
 * Parameter checks, conversions between JSON and the node's types, and the example
 * lines of help texts. Pure functions; every failure is a thrown JSONRPCError object.
 */

/** Position by position, until either list ends: -3 "Expected type %s, got %s". */
void RPCTypeCheck(const UniValue& params, const std::list<UniValue::VType>& typesExpected, bool fAllowNull = false);
/** Member by member, in name order: -3 "Missing %s" or "Expected type %s for %s, got %s". */
void RPCTypeCheckObj(const UniValue& o, const std::map<std::string, UniValue::VType>& typesExpected,
                     bool fAllowNull = false);

/** 64 hex digits, most significant first; -8 otherwise. */
uint256 ParseHashV(const UniValue& v, const std::string& strName);
uint256 ParseHashO(const UniValue& o, const std::string& strKey);
/** A non-empty, even-length hex text; -8 otherwise. */
std::vector<unsigned char> ParseHexV(const UniValue& v, const std::string& strName);
std::vector<unsigned char> ParseHexO(const UniValue& o, const std::string& strKey);

/** A JSON number of coins above 0 and at most 21,000,000, in base units; -3 otherwise. */
CAmount AmountFromValue(const UniValue& value);
/** A JSON number written with exactly eight decimals. */
UniValue ValueFromAmount(const CAmount& amount);

/** "> zelquent-cli <method> <args>\n". */
std::string HelpExampleCli(const std::string& strMethod, const std::string& strArgs);
/** The same call as a curl line against the loopback RPC port of the main network. */
std::string HelpExampleRpc(const std::string& strMethod, const std::string& strArgs);
/** "\nExamples:\n" and the call both ways. */
std::string HelpExamples(const std::string& strMethod, const std::string& strArgs = "");

#endif // ZELQUENT_RPC_VALUEHELPERS_H
