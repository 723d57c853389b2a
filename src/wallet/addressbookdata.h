#ifndef ZELQUENT_WALLET_ADDRESSBOOKDATA_H
#define ZELQUENT_WALLET_ADDRESSBOOKDATA_H

#include <map>
#include <string>

/** An address-book entry: label, purpose and further values of one destination. */
class CAddressBookData
{
public:
    std::string name;
    std::string purpose;
    typedef std::map<std::string, std::string> StringMap;
    StringMap destdata;

    CAddressBookData() : purpose("unknown") {}
};

#endif // ZELQUENT_WALLET_ADDRESSBOOKDATA_H
