/*
 * Implements the multisend RPC, which shows and edits the list of addresses and percentages that
 * share out rewards, along with its stake and masternode switches and the addresses disabled from
 * sending. The entry point picks a handler by parameter count and first word. Handlers work on the
 * wallet's in-memory fields under cs_wallet and mirror changes through a CWalletDB opened per
 * call. Most successful commands answer with the same description of the resulting state, built
 * while the lock is still held.
 */
#include "wallet/rpcmultisend.h"

#include "base58.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "sync.h"
#include "wallet/multisend.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/walletrpcguards.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Shared by both refusals in Activate, which differ only in their RPC error code.
const char* const ACTIVATE_FAILED = "Unable to activate MultiSend, check MultiSend vector";

/** A decimal number at the start of the text (blanks and a sign allowed); -1 "stoi" or
 *  "stoul" when it holds none or one out of range. */
int ReadInt(const std::string& strText)
{
    try {
        // Parsing stops at the first character that is not part of the number, so "12abc" gives 12
        // and "7.9" gives 7. Both invalid_argument and out_of_range derive from logic_error, so
        // one handler covers them.
        return std::stoi(strText);
    } catch (const std::logic_error&) {
        throw std::runtime_error("stoi");
    }
}

unsigned int ReadUnsigned(const std::string& strText)
{
    try {
        const unsigned long n = std::stoul(strText);
        // Where unsigned long has 64 bits, 4294967296 would parse and then be cut to 0 by the
        // cast. The exception thrown here lands in the handler just below and becomes the same
        // "stoul" error.
        if (n > 0xffffffffUL)
            throw std::out_of_range("stoul");
        return static_cast<unsigned int>(n);
    } catch (const std::logic_error&) {
        throw std::runtime_error("stoul");
    }
}

// Takes no lock itself, so the caller must hold cs_wallet. The reply is an array: the two
// switches, an object of disabled addresses if there are any, a heading string, and one object
// with the entries.
UniValue DescribeMultiSend(const CWallet& wallet) EXCLUSIVE_LOCKS_REQUIRED(wallet.cs_wallet)
{
    UniValue ret(UniValue::VARR);
    UniValue act(UniValue::VOBJ);
    act.pushKV("MultiSendStake Activated?", wallet.fMultiSendStake.load());
    act.pushKV("MultiSendMasternode Activated?", wallet.fMultiSendMasternodeReward.load());
    ret.push_back(act);

    // The member names repeat on purpose.
    if (!wallet.vDisabledAddresses.empty()) {
        UniValue disabled(UniValue::VOBJ);
        // __pushKV appends without looking for an existing key. With pushKV each address would
        // replace the one before it and only the last would be listed.
        for (const std::string& strAddress : wallet.vDisabledAddresses)
            disabled.__pushKV("Disabled From Sending", strAddress);
        ret.push_back(disabled);
    }

    ret.push_back("MultiSend Addresses to Send To:");
    UniValue entries(UniValue::VOBJ);
    for (size_t i = 0; i < wallet.vMultiSend.size(); i++) {
        // Two entries give the members "Address 0", "Percent", "Address 1", "Percent". The number
        // is the vector position, and it is the index that DeleteEntry expects.
        entries.__pushKV("Address " + std::to_string(i), wallet.vMultiSend[i].first);
        entries.__pushKV("Percent", wallet.vMultiSend[i].second);
    }
    ret.push_back(entries);
    return ret;
}

/** The spendable balance per address text; outputs without a single destination are
 *  left out. AvailableCoins takes its own locks. */
UniValue ListAddressBalances(const CWallet& wallet)
{
    std::vector<COutput> vCoins;
    wallet.AvailableCoins(vCoins, true, nullptr, false, COINS_ALL, false, 1);
    std::map<std::string, double> mapBalances;
    for (const COutput& out : vCoins) {
        CDestination dest;
        if (!ExtractDestination(out.tx->vout[out.i].scriptPubKey, dest))
            continue;
        // Several outputs to one address add up under its text form. The cast comes before the
        // division so that fractions survive: half a COIN adds 0.5, not 0.
        mapBalances[CBase58Address(dest).ToString()] += static_cast<double>(out.Value()) / COIN;
    }

    UniValue ret(UniValue::VARR);
    // The map is sorted by address text, so the order of the reply does not depend on the order of
    // the coins.
    for (const auto& balance : mapBalances) {
        UniValue obj(UniValue::VOBJ);
        // The trailing blank is part of both member names in the reply, so removing it would
        // change what clients have to look up.
        obj.pushKV("Address ", balance.first);
        obj.pushKV("Balance ", balance.second);
        ret.push_back(obj);
    }
    return ret;
}

// Turns on one switch and leaves the other as it was; fMasternode selects which. An empty list or
// an invalid first address is refused before any state changes.
UniValue Activate(CWallet& wallet, CWalletDB& walletdb, bool fMasternode)
{
    LOCK(wallet.cs_wallet);
    if (wallet.vMultiSend.empty())
        throw JSONRPCError(RPC_INVALID_REQUEST, ACTIVATE_FAILED);
    if (!CBase58Address(wallet.vMultiSend[0].first).IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, ACTIVATE_FAILED);
    if (fMasternode)
        wallet.fMultiSendMasternodeReward = true;
    else
        wallet.fMultiSendStake = true;
    // Both switches are stored together with the last height, so the one not touched here is
    // written back with its current value.
    if (walletdb.WriteMSettings(wallet.fMultiSendStake, wallet.fMultiSendMasternodeReward,
                                wallet.nLastMultiSendHeight))
        return DescribeMultiSend(wallet);
    // The switch stays on in memory when the write fails, so this is reported inside a normal
    // result: an error object followed by the usual description as a nested array.
    UniValue ret(UniValue::VARR);
    UniValue error(UniValue::VOBJ);
    error.pushKV("error", "MultiSend activated but writing settings to DB failed");
    ret.push_back(error);
    ret.push_back(DescribeMultiSend(wallet));
    return ret;
}

// Handles the one-word commands. fKnown tells the caller whether the word was recognised, so the
// returned value itself need not signal it.
UniValue SubCommand(CWallet& wallet, CWalletDB& walletdb, const std::string& strCommand, bool& fKnown)
{
    fKnown = true;
    if (strCommand == "printaddress" || strCommand == "printaddresses")
        return ListAddressBalances(wallet);
    if (strCommand == "enablestake" || strCommand == "activatestake")
        return Activate(wallet, walletdb, false);
    if (strCommand == "enablemasternode" || strCommand == "activatemasternode")
        return Activate(wallet, walletdb, true);

    // Taken only here because the branches above call functions that do their own locking.
    // Everything below reads or changes wallet fields directly.
    LOCK(wallet.cs_wallet);
    if (strCommand == "print")
        return DescribeMultiSend(wallet);
    if (strCommand == "clear") {
        // Without a backing file the database is not touched and the reply says false for it,
        // while the list in memory is emptied either way. The erase comes first because it is
        // handed the entries that clear() removes.
        const bool fErased = wallet.fFileBacked && walletdb.EraseMultiSend(wallet.vMultiSend);
        wallet.vMultiSend.clear();
        wallet.fMultiSendStake = false;
        wallet.fMultiSendMasternodeReward = false;
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("Erased from database", fErased);
        obj.pushKV("Erased from RAM", true);
        return obj;
    }
    if (strCommand == "disable" || strCommand == "deactivate") {
        wallet.fMultiSendStake = false;
        wallet.fMultiSendMasternodeReward = false;
        // The switches are already off in memory at this point, so a failed write raises an error
        // but does not turn them back on.
        if (!walletdb.WriteMSettings(false, false, wallet.nLastMultiSendHeight))
            throw JSONRPCError(RPC_DATABASE_ERROR, "MultiSend deactivated but writing settings to DB failed");
        return DescribeMultiSend(wallet);
    }
    if (strCommand == "enableall") {
        // A failed erase keeps the list in memory and answers with a plain string as the result,
        // not with an RPC error.
        if (!walletdb.EraseMSDisabledAddresses(wallet.vDisabledAddresses))
            return "failed to clear old vector from walletDB";
        wallet.vDisabledAddresses.clear();
        return DescribeMultiSend(wallet);
    }
    fKnown = false;
    return NullUniValue;
}

// Removes the entry at the position shown by DescribeMultiSend. Later entries move down by one:
// after deleting 0, the former "Address 1" is "Address 0", so a client deleting several must read
// the new numbering or go from the highest down.
UniValue DeleteEntry(CWallet& wallet, CWalletDB& walletdb, const std::string& strIndex)
{
    const int nIndex = ReadInt(strIndex);
    LOCK(wallet.cs_wallet);
    // Checked before anything is erased: a bad index changes nothing.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= wallet.vMultiSend.size())
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, no multisend entry at that index");
    // The erase is given the old list, still including the entry to be removed; the shortened list
    // is written afterwards. If the erase fails, the list in memory is unchanged.
    if (!walletdb.EraseMultiSend(wallet.vMultiSend))
        throw JSONRPCError(RPC_DATABASE_ERROR, "failed to delete old MultiSend vector from database");
    wallet.vMultiSend.erase(wallet.vMultiSend.begin() + nIndex);
    if (!walletdb.WriteMultiSend(wallet.vMultiSend))
        throw JSONRPCError(RPC_DATABASE_ERROR, "walletdb WriteMultiSend failed!");
    return DescribeMultiSend(wallet);
}

UniValue DisableAddress(CWallet& wallet, CWalletDB& walletdb, const std::string& strAddress)
{
    if (!CBase58Address(strAddress).IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "address you want to disable is not valid");
    LOCK(wallet.cs_wallet);
    // The address joins the list in memory before the database steps, so it remains there even
    // when one of them fails and throws, as both messages say.
    wallet.vDisabledAddresses.push_back(strAddress);
    if (!walletdb.EraseMSDisabledAddresses(wallet.vDisabledAddresses))
        throw JSONRPCError(RPC_DATABASE_ERROR,
                           "disabled address from sending, but failed to clear old vector from walletDB");
    if (!walletdb.WriteMSDisabledAddresses(wallet.vDisabledAddresses))
        throw JSONRPCError(RPC_DATABASE_ERROR, "disabled address from sending, but failed to store it to walletDB");
    return DescribeMultiSend(wallet);
}

// Appends an address with its share. All checks run before the first change, so a refused request
// leaves both memory and database as they were.
UniValue AddEntry(CWallet& wallet, CWalletDB& walletdb, const std::string& strAddress,
                  const std::string& strPercent)
{
    if (!CBase58Address(strAddress).IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQ address");
    // The sign has to be tested on the signed value: stoul accepts "-5" and wraps it to a huge
    // positive number instead of failing.
    if (ReadInt(strPercent) < 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid parameter, expected valid percentage");
    if (wallet.IsLocked())
        throw JSONRPCError(RPC_WALLET_UNLOCK_NEEDED,
                           "Error: Please enter the wallet passphrase with walletpassphrase first.");
    const unsigned int nPercent = ReadUnsigned(strPercent);

    // Held from the sum check through the append, so the list that was checked is the list that
    // grows.
    LOCK(wallet.cs_wallet);
    if (nPercent == 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Sending 0% of stake is not valid");
    if (!MultiSendShareFits(SumMultiSendShares(wallet.vMultiSend), nPercent))
        throw JSONRPCError(RPC_INVALID_PARAMETER,
                           "Failed to add to MultiSend vector, the sum of your MultiSend is greater than 100%");
    // Addresses are compared as text. Adding a listed address again does not change its share; the
    // entry has to be deleted first.
    for (const auto& entry : wallet.vMultiSend) {
        if (entry.first == strAddress)
            throw JSONRPCError(RPC_INVALID_PARAMETER,
                               "Failed to add to MultiSend vector, cannot use the same address twice");
    }
    if (wallet.fFileBacked)
        walletdb.EraseMultiSend(wallet.vMultiSend);
    // The cast cannot overflow, since ReadInt has already accepted the same text as an int.
    wallet.vMultiSend.emplace_back(strAddress, static_cast<int>(nPercent));
    if (wallet.fFileBacked && !walletdb.WriteMultiSend(wallet.vMultiSend))
        throw JSONRPCError(RPC_DATABASE_ERROR, "walletdb WriteMultiSend failed!");
    return DescribeMultiSend(wallet);
}

// Serves as the reply to a help request and also as the error text for a wrong parameter count or
// an unknown single word.
std::string MultiSendHelp()
{
    return "multisend <command>\n"
           "****************************************************************\n"
           "WHAT IS MULTISEND?\n"
           "MultiSend allows a user to automatically send a percent of their stake reward to as many addresses "
           "as you would like\n"
           "The MultiSend transaction is sent when the staked coins mature (the coinbase maturity plus one)\n"
           "The only current restriction is that you cannot choose to send more than 100% of your stake using "
           "MultiSend\n"
           "****************************************************************\n"
           "TO CREATE OR ADD TO THE MULTISEND VECTOR:\n"
           "multisend <ZELQuent Address> <percent>\n"
           "This will add a new address to the MultiSend vector\n"
           "Percent is a whole number 1 to 100.\n"
           "****************************************************************\n"
           "MULTISEND COMMANDS (usage: multisend <command>)\n"
           "  print - displays the current MultiSend vector\n"
           "  clear - deletes the current MultiSend vector\n"
           "  enablestake/activatestake - activates the current MultiSend vector to be activated on stake "
           "rewards\n"
           "  enablemasternode/activatemasternode - activates the current MultiSend vector to be activated on "
           "masternode rewards\n"
           "  disable/deactivate - disables the current MultiSend vector\n"
           "  delete <Address #> - deletes an address from the MultiSend vector\n"
           "  disable <address> - prevents a specific address from sending MultiSend transactions\n"
           "  enableall - enables all addresses to be eligible to send MultiSend transactions\n"
           "****************************************************************\n"
           "\nExamples:\n" +
           HelpExampleCli("multisend", "print") + HelpExampleRpc("multisend", "\"print\"");
}
} // namespace

UniValue multisend(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(MultiSendHelp());

    CWallet& wallet = RPCWallet();
    CWalletDB walletdb(wallet.strWalletFile);
    // The parameter count decides what "disable" means: alone it turns both switches off, with a
    // second parameter it adds that address to the disabled list.
    if (params.size() == 1) {
        bool fKnown = false;
        UniValue ret = SubCommand(wallet, walletdb, params[0].get_str(), fKnown);
        if (!fKnown)
            throw std::runtime_error(MultiSendHelp());
        return ret;
    }

    const std::string strFirst = params[0].get_str();
    if (strFirst == "delete")
        return DeleteEntry(wallet, walletdb, params[1].get_str());
    if (strFirst == "disable")
        return DisableAddress(wallet, walletdb, params[1].get_str());
    // Any other first word is taken as an address, so "print 5" ends in the invalid address error
    // rather than in the help text.
    return AddEntry(wallet, walletdb, strFirst, params[1].get_str());
}
