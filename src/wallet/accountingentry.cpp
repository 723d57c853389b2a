/*
 * Resets an accounting entry and splits a stored comment at its first 0 byte into text, value map
 * and leftover bytes.
 */
#include "wallet/accountingentry.h"

void CAccountingEntry::SetNull()
{
    strAccount.clear();
    nCreditDebit = 0;
    nTime = 0;
    strOtherAccount.clear();
    strComment.clear();
    mapValue.clear();
    nOrderPos = -1;
    nEntryNo = 0;
    vExtra.clear();
}

void CAccountingEntry::SplitCommentTail(int nType, int nVersion)
{
    mapValue.clear();
    const size_t nSep = strComment.find('\0');
    if (nSep == std::string::npos) {
        nOrderPos = -1;
        return;
    }
    CDataStream ss(strComment.data() + nSep + 1, strComment.data() + strComment.size(), nType, nVersion);
    ss >> mapValue;
    vExtra.assign(ss.begin(), ss.end());
    // Read before "n" is erased from the map; Serialize likewise drops "n" after writing.
    ReadOrderPos(nOrderPos, mapValue);
    strComment.erase(nSep);
    mapValue.erase("n");
}
