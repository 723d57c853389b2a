#ifndef ZELQUENT_TEST_UTIL_WALLETFILEDAMAGE_H
#define ZELQUENT_TEST_UTIL_WALLETFILEDAMAGE_H

// Header-only: damage to a detached Berkeley DB file for the salvage tests, by page.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

/** The file's page size, from its meta page (offset 20). */
inline uint32_t DbPageSize(const boost::filesystem::path& path)
{
    uint32_t nPageSize = 0;
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr)
        return 0;
    if (std::fseek(file, 20, SEEK_SET) != 0 || std::fread(&nPageSize, 4, 1, file) != 1)
        nPageSize = 0;
    std::fclose(file);
    return nPageSize;
}

/** The page's type byte (offset 25 of its header): 5 is a b-tree leaf. */
inline int DbPageType(const boost::filesystem::path& path, uint32_t nPage)
{
    const uint32_t nPageSize = DbPageSize(path);
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr || nPageSize == 0)
        return -1;
    int nType = -1;
    if (std::fseek(file, static_cast<long>(nPage) * nPageSize + 25, SEEK_SET) == 0)
        nType = std::fgetc(file);
    std::fclose(file);
    return nType;
}

/** Overwrites nLength bytes at the offset inside the page. */
inline bool DamageDbPage(const boost::filesystem::path& path, uint32_t nPage, uint32_t nOffset, uint32_t nLength,
                         unsigned char chFill = 0xFF)
{
    const uint32_t nPageSize = DbPageSize(path);
    FILE* file = std::fopen(path.string().c_str(), "r+b");
    if (file == nullptr || nPageSize == 0)
        return false;
    const std::vector<unsigned char> vch(nLength, chFill);
    const bool fOk = std::fseek(file, static_cast<long>(nPage) * nPageSize + nOffset, SEEK_SET) == 0 &&
                     std::fwrite(vch.data(), 1, vch.size(), file) == vch.size();
    std::fclose(file);
    return fOk;
}

#endif // ZELQUENT_TEST_UTIL_WALLETFILEDAMAGE_H
