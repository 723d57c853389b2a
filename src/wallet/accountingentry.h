#ifndef ZELQUENT_WALLET_ACCOUNTINGENTRY_H
#define ZELQUENT_WALLET_ACCOUNTINGENTRY_H

// An accounting entry: an amount moved between named accounts without a transaction
// (the value of an "acentry" record). Its value map and any further bytes ride in its
// comment, after a 0 byte; the account and the entry number are in the record key.

#include "amount.h"
#include "serialize.h"
#include "streams.h"
#include "wallet/orderpos.h"

#include <cstdint>
#include <string>
#include <vector>

class CAccountingEntry
{
public:
    std::string strAccount;
    CAmount nCreditDebit;
    int64_t nTime;
    std::string strOtherAccount;
    std::string strComment;
    mapValue_t mapValue;
    int64_t nOrderPos; // -1: not yet ordered
    uint64_t nEntryNo;
    std::vector<char> vExtra;

    CAccountingEntry() { SetNull(); }
    void SetNull();

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        CAccountingEntry& me = const_cast<CAccountingEntry&>(*this);
        WriteOrderPos(nOrderPos, me.mapValue);
        std::string strStored = strComment;
        if (!mapValue.empty() || !vExtra.empty()) {
            CDataStream ss(s.GetType(), s.GetVersion());
            ss.insert(ss.begin(), '\0');
            ss << mapValue;
            ss.write(vExtra.data(), vExtra.size());
            strStored += ss.str();
        }
        if (!(s.GetType() & SER_TYPE_HASH)) {
            const int32_t nVersion = s.GetVersion();
            ::Serialize(s, nVersion);
        }
        ::Serialize(s, nCreditDebit);
        ::Serialize(s, nTime);
        ::Serialize(s, strOtherAccount);
        ::Serialize(s, strStored);
        me.mapValue.erase("n");
        // A comment holding a 0 byte keeps only what precedes it, as the stored form does.
        const size_t nZero = strComment.find('\0');
        if (nZero != std::string::npos)
            me.strComment.erase(nZero);
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        if (!(s.GetType() & SER_TYPE_HASH)) {
            int32_t nVersion;
            ::Unserialize(s, nVersion);
        }
        ::Unserialize(s, nCreditDebit);
        ::Unserialize(s, nTime);
        LimitedString otherAccount(strOtherAccount, 65536);
        otherAccount.Unserialize(s);
        LimitedString comment(strComment, 65536);
        comment.Unserialize(s);
        SplitCommentTail(s.GetType(), s.GetVersion());
    }

private:
    /** Takes the value map and the extra bytes out of a stored comment. */
    void SplitCommentTail(int nType, int nVersion);
};

#endif // ZELQUENT_WALLET_ACCOUNTINGENTRY_H
