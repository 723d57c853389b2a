#ifndef ZELQUENT_WALLET_MINTZEROCOIN_H
#define ZELQUENT_WALLET_MINTZEROCOIN_H

// Zerocoin minting: a mint output carries the public value of the coin that the
// deterministic zerocoin wallet derives at the next count, in the script layout the
// chain's reader expects (zzelq/zerocoinlookups.h). The mint flows are members of CWallet
// (wallet.h); the helpers here are free so that their rules can be tested alone.

#include "amount.h"
#include "script/script.h"
#include "wallet/coinselection.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

#include <string>

/** Serialized mint transactions of this size or more are refused. */
static const unsigned int MAX_MINT_TX_SIZE = 150000;

/**
 * Whether a mint output's reader gets this value back. It takes the value at a fixed
 * offset of six bytes: the length pushed as a two-byte script number and the value pushed
 * with OP_PUSHDATA1, which holds only for byte forms of 128 to 255 bytes. A coin whose
 * value is shorter (about one in two hundred and fifty) would make a mint that can never
 * be spent.
 */
bool MintScriptHoldsValue(const CBigNum& bnValue);

/** The denomination a mint round takes for the remaining amount: none below one coin,
 *  else the largest denomination not above its whole coins. */
ZerocoinDenomination ZerocoinDenominationAtMost(CAmount nRemaining);

/** Empty while a mint made now can still enter a block (the next block's height is below
 *  the public-spend height, from which blocks refuse mints); else the error that says
 *  minting has ended. The caller holds cs_main. */
std::string ZerocoinMintingEndedError();

/** The output script that contributed the most value to the selected coins (equal
 *  scripts summed, ties to the bytewise first); empty for no coins. */
CScript ScriptOfLargestContributor(const CSelectedCoins& setCoins);

#endif // ZELQUENT_WALLET_MINTZEROCOIN_H
