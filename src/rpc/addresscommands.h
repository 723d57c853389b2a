#ifndef ZELQUENT_RPC_ADDRESSCOMMANDS_H
#define ZELQUENT_RPC_ADDRESSCOMMANDS_H

#include "pubkey.h"
#include "script/script.h"
#include "uint256.h"

#include <string>

#include <univalue.h>

/**
 * The address and message commands: describing an address, building a multisignature
 * address and checking a signed message. Handlers of the command table (RPCHandlerFn);
 * none needs the wallet (the wallet's fields come with it).
 */

/** {"isvalid", then for a valid address "address", "scriptPubKey", "ismine", ...}. */
UniValue validateaddress(const UniValue& params, bool fHelpOnly);
/** {"address": the pay-to-script-hash address, "redeemScript": hex} of an m-of-n script. */
UniValue createmultisig(const UniValue& params, bool fHelpOnly);
/** Whether a base64 compact signature over a message was made by an address's key. */
UniValue verifymessage(const UniValue& params, bool fHelpOnly);

/** The digest a signed message is signed over: the magic text, then the message, each
 *  with its compact-size length (shared with the wallet's signmessage). */
uint256 SignedMessageHash(const std::string& strMessage);

/** The key id of a message signer's address: -3 "Invalid address" for a text that is no
 *  address of the active network, -3 "Address does not refer to key" for a script address
 *  (shared with the wallet's signmessage). */
CKeyID SignerKeyID(const std::string& strAddress);

/**
 * The m-of-n script of a multisignature request [nrequired, [key, ...]]: at least one
 * signature, no more than 16 keys, each a hex public key that parses as a full curve
 * point, the whole at most 520 bytes. Throws std::runtime_error naming the fault. Shared
 * with the wallet's command that adds such an address.
 */
CScript CreateMultisigRedeemScript(const UniValue& params);

#endif // ZELQUENT_RPC_ADDRESSCOMMANDS_H
