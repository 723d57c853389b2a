// The look-up of a masternode's collateral input and its key in the wallet.

#include "base58.h"
#include "chainstate.h"
#include "logging.h"
#include "uint256.h"
#include "wallet/wallet.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/** A decimal integer from the text's leading characters (blanks, a sign, digits); throws
 *  when it does not begin with a number or leaves the 32-bit range. */
int ParseLeadingInt(const std::string& str)
{
    const char* psz = str.c_str();
    char* pszEnd = nullptr;
    // strtol leaves errno alone on success, so an ERANGE from an earlier call would otherwise be
    // taken for a failure of this one.
    errno = 0;
    const long n = std::strtol(psz, &pszEnd, 10);
    // No digits were read. Trailing text is accepted: "12abc" gives 12, while "abc" and an empty
    // text throw.
    if (pszEnd == psz)
        throw std::invalid_argument("stoi");
    // ERANGE catches what does not fit a long; the comparisons catch what fits a 64-bit long but
    // not an int, such as 3000000000.
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX)
        throw std::out_of_range("stoi");
    return static_cast<int>(n);
}

} // namespace

// Takes the first collateral coin when strTxHash is empty, and otherwise the one whose hash and
// output index both match. strOutputIndex is parsed only in the second case. The returned input
// and keys are meaningful only when the result is true.
bool CWallet::GetMasternodeVinAndKeys(CTxIn& txinRet, CPubKey& pubKeyRet, CKey& keyRet, const std::string& strTxHash,
                                      const std::string& strOutputIndex)
{
    if (fImporting || fReindex)
        return false;
    std::vector<COutput> vPossibleCoins;
    AvailableCoins(vPossibleCoins, true, nullptr, false, COINS_MN_COLLATERAL, false, 1);
    if (vPossibleCoins.empty()) {
        LogFormatted("CWallet::GetMasternodeVinAndKeys -- Could not locate any valid masternode vin\n");
        return false;
    }
    if (strTxHash.empty())
        return GetVinAndKeysFromOutput(vPossibleCoins[0], txinRet, pubKeyRet, keyRet);

    uint256 txHash;
    txHash.SetHex(strTxHash);
    int nOutputIndex;
    try {
        nOutputIndex = ParseLeadingInt(strOutputIndex);
    } catch (const std::exception& e) {
        LogFormatted("%s: %s on strOutputIndex\n", "GetMasternodeVinAndKeys", e.what());
        return false;
    }
    for (const COutput& out : vPossibleCoins) {
        if (out.tx->GetHash() == txHash && out.i == nOutputIndex)
            return GetVinAndKeysFromOutput(out, txinRet, pubKeyRet, keyRet);
    }
    LogFormatted("CWallet::GetMasternodeVinAndKeys -- Could not locate specified masternode vin\n");
    return false;
}

// Sets txinRet before the key look-up, so a false return can leave it filled with no key to go
// with it.
bool CWallet::GetVinAndKeysFromOutput(const COutput& out, CTxIn& txinRet, CPubKey& pubKeyRet, CKey& keyRet)
{
    if (fImporting || fReindex)
        return false;
    txinRet = CTxIn(out.tx->GetHash(), static_cast<uint32_t>(out.i));
    CDestination dest;
    ExtractDestination(out.tx->vout[out.i].scriptPubKey, dest);
    CKeyID keyID;
    // The collateral must pay to a single key: a script hash has no key id, so there would be no
    // one key to return.
    if (!CBase58Address(dest).GetKeyID(keyID)) {
        LogFormatted("CWallet::GetVinAndKeysFromOutput -- Address does not refer to a key\n");
        return false;
    }
    if (!GetKey(keyID, keyRet)) {
        LogFormatted("CWallet::GetVinAndKeysFromOutput -- Private key for address is not known\n");
        return false;
    }
    // Derived from the private key just fetched, so the two returned keys belong together.
    pubKeyRet = keyRet.GetPubKey();
    return true;
}
