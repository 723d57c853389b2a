// Copyright (c) The ZELQ developers
// Distributed under the MIT software license.

#include "script/standard.h"

#include "util.h"

#include <utility>

typedef std::vector<unsigned char> valtype;

// Compared with the size of the whole output script in IsStandard, not with the size of the data
// it carries.
unsigned nDatacarrierSizeLimit = DEFAULT_DATACARRIER_SIZE;

namespace {

// Placeholders inside the template scripts; no real opcode takes these values.
const opcodetype OP_TPL_SMALLINT = static_cast<opcodetype>(0xfa);
const opcodetype OP_TPL_PUBKEYS = static_cast<opcodetype>(0xfb);
const opcodetype OP_TPL_PUBKEYHASH = static_cast<opcodetype>(0xfd);
const opcodetype OP_TPL_PUBKEY = static_cast<opcodetype>(0xfe);

// Largest zerocoin mint script that still solves.
const size_t MAX_ZEROCOIN_MINT_SCRIPT_SIZE = 150;

// A vector rather than a map, so Solver tries the templates in the order they are added.
typedef std::vector<std::pair<TxnOutType, CScript>> TemplateTable;

// Built on first use; C++ guarantees concurrent first calls build it once.
const TemplateTable& Templates()
{
    static const TemplateTable table = [] {
        TemplateTable t;
        t.emplace_back(TX_PUBKEY, CScript() << OP_TPL_PUBKEY << OP_CHECKSIG);
        t.emplace_back(TX_PUBKEYHASH, CScript() << OP_DUP << OP_HASH160 << OP_TPL_PUBKEYHASH
                                                << OP_EQUALVERIFY << OP_CHECKSIG);
        // One OP_TPL_PUBKEYS item stands for a run of keys of any length, so this single entry
        // covers every m-of-n script. The two small integers around it are m and n.
        t.emplace_back(TX_MULTISIG, CScript() << OP_TPL_SMALLINT << OP_TPL_PUBKEYS << OP_TPL_SMALLINT
                                              << OP_CHECKMULTISIG);
        return t;
    }();
    return table;
}

// Looks at the length alone, 33 for a compressed key up to 65 for an uncompressed one. A push that
// passes may still be no valid key, which callers needing a real key test separately.
bool IsKeySizedPush(const valtype& vch) { return vch.size() >= 33 && vch.size() <= 65; }

// Walks the script and the template side by side; appends the placeholder data.
bool MatchTemplate(const CScript& script, const CScript& tpl, std::vector<valtype>& vSolutionsRet)
{
    opcodetype opcode1, opcode2;
    valtype vch1, vch2;
    CScript::const_iterator pc1 = script.begin();
    CScript::const_iterator pc2 = tpl.begin();
    while (true) {
        // Script and template have to end together. Script left over after the template is caught
        // below, when reading the next template item fails.
        if (pc1 == script.end())
            return pc2 == tpl.end();
        if (!script.ReadOp(pc1, opcode1, vch1))
            return false;
        if (!tpl.ReadOp(pc2, opcode2, vch2))
            return false;

        if (opcode2 == OP_TPL_PUBKEYS) {
            // Takes the whole run of keys and leaves the first item that is not key-sized in
            // opcode1 and vch1. The run may be empty; Solver then rejects the script by its
            // counts.
            while (IsKeySizedPush(vch1)) {
                vSolutionsRet.push_back(vch1);
                if (!script.ReadOp(pc1, opcode1, vch1))
                    break;
            }
            if (!tpl.ReadOp(pc2, opcode2, vch2))
                return false;
            // The item after the run is matched against the next template item below.
        }

        if (opcode2 == OP_TPL_PUBKEY) {
            if (!IsKeySizedPush(vch1))
                return false;
            vSolutionsRet.push_back(vch1);
        } else if (opcode2 == OP_TPL_PUBKEYHASH) {
            if (vch1.size() != 20)
                return false;
            vSolutionsRet.push_back(vch1);
        } else if (opcode2 == OP_TPL_SMALLINT) {
            if (opcode1 == OP_0) {
                // Zero is stored as a one-byte vector, not an empty one, so that callers can read
                // any count as element [0].
                vSolutionsRet.push_back(valtype(1, 0));
            } else if (opcode1 >= OP_1 && opcode1 <= OP_16) {
                // OP_1 to OP_16 are consecutive, so the difference is the number itself: OP_3 is
                // 0x53, OP_1 - 1 is 0x50, and 3 is stored.
                vSolutionsRet.push_back(valtype(1, static_cast<unsigned char>(opcode1 - (OP_1 - 1))));
            } else {
                return false;
            }
        } else if (opcode1 != opcode2 || vch1 != vch2) {
            return false;
        }
    }
}

bool IsValidPubKeyEncoding(const valtype& vch) { return CPubKey(vch).IsValid(); }

} // namespace

const char* GetTxnOutputType(TxnOutType t)
{
    switch (t) {
    case TX_NONSTANDARD: return "nonstandard";
    case TX_PUBKEY: return "pubkey";
    case TX_PUBKEYHASH: return "pubkeyhash";
    case TX_SCRIPTHASH: return "scripthash";
    case TX_MULTISIG: return "multisig";
    case TX_NULL_DATA: return "nulldata";
    case TX_ZEROCOINMINT: return "zerocoinmint";
    }
    return nullptr;
}

bool Solver(const CScript& scriptPubKey, TxnOutType& typeRet, std::vector<valtype>& vSolutionsRet)
{
    // Solutions by type: the 20-byte hash for pubkeyhash and scripthash, the key for pubkey, the
    // bytes after the second for a mint, nothing for null data. Multisig gives m, the keys, then
    // n: a 2-of-3 script yields five entries, {2}, three keys, {3}.
    vSolutionsRet.clear();

    if (scriptPubKey.IsPayToScriptHash()) {
        typeRet = TX_SCRIPTHASH;
        // The script is OP_HASH160, a length byte, 20 hash bytes and OP_EQUAL, so the hash
        // occupies bytes 2 to 21.
        vSolutionsRet.emplace_back(scriptPubKey.begin() + 2, scriptPubKey.begin() + 22);
        return true;
    }

    if (scriptPubKey.IsZerocoinMint()) {
        typeRet = TX_ZEROCOINMINT;
        if (scriptPubKey.size() > MAX_ZEROCOIN_MINT_SCRIPT_SIZE)
            return false;
        // A one-byte mint script has no third byte: its solution is empty.
        CScript::const_iterator pStart = scriptPubKey.size() > 2 ? scriptPubKey.begin() + 2 : scriptPubKey.end();
        vSolutionsRet.emplace_back(pStart, scriptPubKey.end());
        return true;
    }

    // The emptiness test must come first, since the next one reads byte 0. A lone OP_RETURN with
    // no data after it also counts as null data.
    if (!scriptPubKey.empty() && scriptPubKey[0] == OP_RETURN && scriptPubKey.IsPushOnly(scriptPubKey.begin() + 1)) {
        typeRet = TX_NULL_DATA;
        return true;
    }

    for (const auto& tpl : Templates()) {
        // A failed match can leave the placeholders it had already collected, which must not mix
        // with those of the next template.
        vSolutionsRet.clear();
        if (!MatchTemplate(scriptPubKey, tpl.second, vSolutionsRet))
            continue;

        typeRet = tpl.first;
        if (typeRet == TX_MULTISIG) {
            // Counts that do not fit the keys: still "multisig", but not solved.
            const unsigned char m = vSolutionsRet.front()[0];
            const unsigned char n = vSolutionsRet.back()[0];
            // Taking off the two counts leaves the number of keys, which has to equal n. A matched
            // multisig has at least those two entries, so the subtraction cannot wrap.
            if (m < 1 || n < 1 || m > n || vSolutionsRet.size() - 2 != n)
                return false;
        }
        return true;
    }

    vSolutionsRet.clear();
    typeRet = TX_NONSTANDARD;
    return false;
}

// Counts only what the output's own template needs. For a script hash that is the redeem script
// alone, without the items the redeem script itself consumes.
int CountExpectedSigArgs(TxnOutType t, const std::vector<valtype>& vSolutions)
{
    switch (t) {
    case TX_PUBKEY:
    case TX_SCRIPTHASH:
        return 1;
    case TX_PUBKEYHASH:
        return 2;
    case TX_MULTISIG:
        if (vSolutions.empty() || vSolutions.front().empty())
            return -1;
        // The extra one is the dummy item OP_CHECKMULTISIG pops, so 2-of-3 needs 3 pushes.
        return vSolutions.front()[0] + 1;
    default:
        return -1;
    }
}

bool IsStandard(const CScript& scriptPubKey, TxnOutType& whichType)
{
    std::vector<valtype> vSolutions;
    if (!Solver(scriptPubKey, whichType, vSolutions))
        return false;

    if (whichType == TX_MULTISIG) {
        const unsigned char m = vSolutions.front()[0];
        const unsigned char n = vSolutions.back()[0];
        // Solver accepts up to 16 keys; this tighter limit of three applies to standardness only.
        if (n < 1 || n > 3)
            return false;
        if (m < 1 || m > n)
            return false;
    } else if (whichType == TX_NULL_DATA) {
        if (!GetArgBool("-datacarrier", true) || scriptPubKey.size() > nDatacarrierSizeLimit)
            return false;
    }

    return whichType != TX_NONSTANDARD;
}

// A bare public key is reported as its key id, so it gives the same destination as a pubkeyhash
// output for that key. addressRet is left untouched on failure.
bool ExtractDestination(const CScript& scriptPubKey, CDestination& addressRet)
{
    std::vector<valtype> vSolutions;
    TxnOutType whichType;
    if (!Solver(scriptPubKey, whichType, vSolutions))
        return false;

    if (whichType == TX_PUBKEY) {
        CPubKey pubKey(vSolutions[0]);
        if (!pubKey.IsValid())
            return false;
        addressRet = pubKey.GetID();
        return true;
    } else if (whichType == TX_PUBKEYHASH) {
        addressRet = CKeyID(uint160(vSolutions[0]));
        return true;
    } else if (whichType == TX_SCRIPTHASH) {
        addressRet = CScriptID(uint160(vSolutions[0]));
        return true;
    }
    return false;
}

bool ExtractDestinations(const CScript& scriptPubKey, TxnOutType& typeRet, std::vector<CDestination>& addressRet,
                         int& nRequiredRet)
{
    addressRet.clear();
    typeRet = TX_NONSTANDARD;
    std::vector<valtype> vSolutions;
    if (!Solver(scriptPubKey, typeRet, vSolutions))
        return false;
    if (typeRet == TX_NULL_DATA)
        return false;

    if (typeRet == TX_MULTISIG) {
        // Set before the keys are looked at, so it holds m even when no key is valid and the call
        // returns false.
        nRequiredRet = vSolutions.front()[0];
        for (size_t i = 1; i + 1 < vSolutions.size(); i++) {
            // Invalid keys are skipped, so the list can be shorter than n; a key listed twice
            // appears twice.
            if (!IsValidPubKeyEncoding(vSolutions[i]))
                continue;
            addressRet.push_back(CPubKey(vSolutions[i]).GetID());
        }
        return !addressRet.empty();
    }

    nRequiredRet = 1;
    CDestination address;
    if (!ExtractDestination(scriptPubKey, address))
        return false;
    addressRet.push_back(address);
    return true;
}

namespace {

// boost::apply_visitor needs an overload for each alternative of CDestination, so a new
// alternative will not compile until it is handled here.
class CScriptVisitor : public boost::static_visitor<CScript>
{
public:
    CScript operator()(const CNoDestination&) const { return CScript(); }

    CScript operator()(const CKeyID& keyID) const
    {
        // Pushing the id as a byte vector writes its length byte too, giving the 25-byte script
        // that Solver matches as TX_PUBKEYHASH.
        return CScript() << OP_DUP << OP_HASH160 << valtype(keyID.begin(), keyID.end()) << OP_EQUALVERIFY
                         << OP_CHECKSIG;
    }

    CScript operator()(const CScriptID& scriptID) const
    {
        return CScript() << OP_HASH160 << valtype(scriptID.begin(), scriptID.end()) << OP_EQUAL;
    }
};

} // namespace

CScript GetScriptForDestination(const CDestination& dest)
{
    return boost::apply_visitor(CScriptVisitor(), dest);
}

// Keys go in as given, and their order is part of the script: another order gives another script
// hash. For Solver to accept the result, nRequired must lie between 1 and the number of keys. Two
// of three compressed keys take 1 + 3 * 34 + 2 = 105 bytes.
CScript GetScriptForMultisig(int nRequired, const std::vector<CPubKey>& keys)
{
    CScript script;
    script << EncodeOpN(nRequired);
    for (const CPubKey& key : keys)
        script << valtype(key.begin(), key.end());
    script << EncodeOpN(static_cast<int>(keys.size())) << OP_CHECKMULTISIG;
    return script;
}
