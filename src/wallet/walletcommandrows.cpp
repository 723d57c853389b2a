/*
 * Builds the wallet layer's part of the RPC command table: a list that ties a command name to the
 * function that answers it and to the flags it is dispatched under. The handlers are defined
 * elsewhere and come in through the rpc headers included here, so a row can only name a function
 * that one of these headers declares. Nothing is registered or run here and no state is kept. The
 * caller gets a fresh vector by value and joins it with the rows of other layers.
 */
#include "wallet/walletcommandrows.h"

#include "wallet/rpcaddresses.h"
#include "wallet/rpcbalance.h"
#include "wallet/rpcdumpfile.h"
#include "wallet/rpcencryption.h"
#include "wallet/rpckeys.h"
#include "wallet/rpclisting.h"
#include "wallet/rpcmultisend.h"
#include "wallet/rpcpreparebudget.h"
#include "wallet/rpcreceived.h"
#include "wallet/rpcsend.h"
#include "wallet/rpcsigning.h"
#include "wallet/rpcstakesettings.h"
#include "wallet/rpcstakingstatus.h"
#include "wallet/rpcunspent.h"
#include "wallet/rpcwalletinfo.h"
#include "wallet/rpczerocoinexport.h"
#include "wallet/rpczerocoinlists.h"
#include "wallet/rpczerocoinmint.h"
#include "wallet/rpczerocoinraw.h"
#include "wallet/rpczerocoinseed.h"
#include "wallet/rpczerocoinspend.h"

// The fields are filled by position, and the last three are bare booleans, so two swapped flags
// still compile and only show in how the command is treated. Read across, getbalance (false,
// false, true) is not allowed in safe mode, is not marked thread safe and needs a wallet, while
// dumpprivkey (true, false, true) differs only in being allowed in safe mode. Only reservebalance
// and preparebudget are marked thread safe, and they are also the only rows that do without a
// wallet. In the zerocoin category, spendrawzerocoin alone is allowed in safe mode. A row's name
// and its handler's name are the same word throughout, so a mismatch points to a slip.
std::vector<CRPCCommand> WalletLayerCommandRows()
{
    // clang-format off
    return {
        //  category  name                      handler                  safe mode  thread safe  needs wallet
        {"wallet",    "addmultisigaddress",     &addmultisigaddress,     true,      false,       true},
        {"wallet",    "backupwallet",           &backupwallet,           true,      false,       true},
        {"wallet",    "dumpprivkey",            &dumpprivkey,            true,      false,       true},
        {"wallet",    "dumpwallet",             &dumpwallet,             true,      false,       true},
        {"wallet",    "bip38encrypt",           &bip38encrypt,           true,      false,       true},
        {"wallet",    "bip38decrypt",           &bip38decrypt,           true,      false,       true},
        {"wallet",    "encryptwallet",          &encryptwallet,          true,      false,       true},
        {"wallet",    "getaccountaddress",      &getaccountaddress,      true,      false,       true},
        {"wallet",    "getaccount",             &getaccount,             true,      false,       true},
        {"wallet",    "getaddressesbyaccount",  &getaddressesbyaccount,  true,      false,       true},
        {"wallet",    "getbalance",             &getbalance,             false,     false,       true},
        {"wallet",    "getnewaddress",          &getnewaddress,          true,      false,       true},
        {"wallet",    "getrawchangeaddress",    &getrawchangeaddress,    true,      false,       true},
        {"wallet",    "getreceivedbyaccount",   &getreceivedbyaccount,   false,     false,       true},
        {"wallet",    "getreceivedbyaddress",   &getreceivedbyaddress,   false,     false,       true},
        {"wallet",    "gettransaction",         &gettransaction,         false,     false,       true},
        {"wallet",    "getunconfirmedbalance",  &getunconfirmedbalance,  false,     false,       true},
        {"wallet",    "getwalletinfo",          &getwalletinfo,          false,     false,       true},
        {"wallet",    "getstakingstatus",       &getstakingstatus,       false,     false,       true},
        {"wallet",    "importprivkey",          &importprivkey,          true,      false,       true},
        {"wallet",    "importwallet",           &importwallet,           true,      false,       true},
        {"wallet",    "importaddress",          &importaddress,          true,      false,       true},
        {"wallet",    "keypoolrefill",          &keypoolrefill,          true,      false,       true},
        {"wallet",    "listaccounts",           &listaccounts,           false,     false,       true},
        {"wallet",    "listaddressgroupings",   &listaddressgroupings,   false,     false,       true},
        {"wallet",    "listlockunspent",        &listlockunspent,        false,     false,       true},
        {"wallet",    "listreceivedbyaccount",  &listreceivedbyaccount,  false,     false,       true},
        {"wallet",    "listreceivedbyaddress",  &listreceivedbyaddress,  false,     false,       true},
        {"wallet",    "listsinceblock",         &listsinceblock,         false,     false,       true},
        {"wallet",    "listtransactions",       &listtransactions,       false,     false,       true},
        {"wallet",    "listunspent",            &listunspent,            false,     false,       true},
        {"wallet",    "lockunspent",            &lockunspent,            true,      false,       true},
        {"wallet",    "move",                   &move,                   false,     false,       true},
        {"wallet",    "sendfrom",               &sendfrom,               false,     false,       true},
        {"wallet",    "sendmany",               &sendmany,               false,     false,       true},
        {"wallet",    "sendtoaddress",          &sendtoaddress,          false,     false,       true},
        {"wallet",    "sendtoaddresslq",        &sendtoaddresslq,        false,     false,       true},
        {"wallet",    "setaccount",             &setaccount,             true,      false,       true},
        {"wallet",    "settxfee",               &settxfee,               true,      false,       true},
        {"wallet",    "signmessage",            &signmessage,            true,      false,       true},
        {"wallet",    "walletlock",             &walletlock,             true,      false,       true},
        {"wallet",    "walletpassphrasechange", &walletpassphrasechange, true,      false,       true},
        {"wallet",    "walletpassphrase",       &walletpassphrase,       true,      false,       true},
        {"wallet",    "enableautomintaddress",  &enableautomintaddress,  true,      false,       true},
        {"wallet",    "createautomintaddress",  &createautomintaddress,  true,      false,       true},
        {"zerocoin",  "getzerocoinbalance",     &getzerocoinbalance,     false,     false,       true},
        {"zerocoin",  "listmintedzerocoins",    &listmintedzerocoins,    false,     false,       true},
        {"zerocoin",  "listspentzerocoins",     &listspentzerocoins,     false,     false,       true},
        {"zerocoin",  "listzerocoinamounts",    &listzerocoinamounts,    false,     false,       true},
        {"zerocoin",  "resetmintzerocoin",      &resetmintzerocoin,      false,     false,       true},
        {"zerocoin",  "resetspentzerocoin",     &resetspentzerocoin,     false,     false,       true},
        {"zerocoin",  "getarchivedzerocoin",    &getarchivedzerocoin,    false,     false,       true},
        {"zerocoin",  "importzerocoins",        &importzerocoins,        false,     false,       true},
        {"zerocoin",  "exportzerocoins",        &exportzerocoins,        false,     false,       true},
        {"zerocoin",  "reconsiderzerocoins",    &reconsiderzerocoins,    false,     false,       true},
        {"zerocoin",  "getzzelqseed",           &getzzelqseed,           false,     false,       true},
        {"zerocoin",  "setzzelqseed",           &setzzelqseed,           false,     false,       true},
        {"zerocoin",  "generatemintlist",       &generatemintlist,       false,     false,       true},
        {"zerocoin",  "searchdzzelq",           &searchdzzelq,           false,     false,       true},
        {"zerocoin",  "dzzelqstate",            &dzzelqstate,            false,     false,       true},
        {"zerocoin",  "clearspendcache",        &clearspendcache,        false,     false,       true},
        {"zerocoin",  "mintzerocoin",           &mintzerocoin,           false,     false,       true},
        {"zerocoin",  "spendzerocoin",          &spendzerocoin,          false,     false,       true},
        {"zerocoin",  "spendzerocoinmints",     &spendzerocoinmints,     false,     false,       true},
        {"zerocoin",  "spendrawzerocoin",       &spendrawzerocoin,       true,      false,       true},
        {"zerocoin",  "createrawzerocoinstake", &createrawzerocoinstake, false,     false,       true},
        {"zerocoin",  "createrawzerocoinpublicspend", &createrawzerocoinpublicspend, false, false,   true},
        {"wallet",    "autocombinerewards",     &autocombinerewards,     false,     false,       true},
        {"wallet",    "getstakesplitthreshold", &getstakesplitthreshold, false,     false,       true},
        {"wallet",    "setstakesplitthreshold", &setstakesplitthreshold, false,     false,       true},
        {"mining",    "reservebalance",         &reservebalance,         true,      true,        false},
        {"wallet",    "multisend",              &multisend,              false,     false,       true},
        {"zelquent",  "preparebudget",          &preparebudget,          true,      true,        false},
    };
    // clang-format on
}
