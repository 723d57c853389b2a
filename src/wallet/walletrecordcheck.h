#ifndef ZELQUENT_WALLET_WALLETRECORDCHECK_H
#define ZELQUENT_WALLET_WALLETRECORDCHECK_H

// Whether a record read back from a damaged wallet file is whole: its key and value must
// decode as its type's layout, with nothing left over, and where the record carries its
// own check (a key's checksum, a private key against its public key, a script against its
// id, a transaction against its hash, a plain seed against its hash) that must hold.

#include "streams.h"

#include <string>

/** "key", "wkey", "mkey", "ckey": the records that hold private keys or the master key. */
bool IsKeyRecordType(const std::string& strType);
/**
 * What a key-only salvage keeps: the key records, and what the wallet cannot rebuild from
 * the chain without them: key metadata (key birth times for rescans), redeem scripts, the
 * deterministic seed with its hash and counter (else the next unlock makes a new seed and
 * the deterministic zerocoins are lost), and the zerocoin mints (a mint not made from the
 * seed has its secrets in its record alone) with the mint pool (the chain sync finds a
 * seed's mints only through the pool's counts).
 */
bool IsKeyOnlySalvageType(const std::string& strType);

/**
 * Reads the record's type into strType (empty when the key holds no readable type
 * string, "(unknown type)" for a type the wallet does not know) and checks the record;
 * false with the reason in strErr. Key records need the secp256k1 context.
 */
bool CheckWalletRecord(CDataStream ssKey, CDataStream ssValue, std::string& strType, std::string& strErr);

#endif // ZELQUENT_WALLET_WALLETRECORDCHECK_H
