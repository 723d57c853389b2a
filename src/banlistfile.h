#ifndef ZELQUENT_BANLISTFILE_H
#define ZELQUENT_BANLISTFILE_H

// banlist.dat in the network's data directory: the ban map across restarts, in the
// envelope of checksumfile.h around a compact-size count and the entries in map order,
// each its CSubNet (33 bytes) and its CBanEntry (25 bytes).

#include "banlist.h"
#include "checksumfile.h"

#include <vector>

#include <boost/filesystem/path.hpp>

class CBanListFile
{
public:
    /** "banlist.dat" in the network's data directory. */
    CBanListFile();
    explicit CBanListFile(const boost::filesystem::path& pathIn) : path(pathIn) {}

    /** Replaces the file by the map; false (logged) leaves the old file. */
    bool Write(const banmap_t& banSet, CFileReplaceSteps& steps = SystemFileSteps());
    /** Reads the file into banSet (emptied first; of two equal subnets the first wins); on
     *  any failure (logged) banSet is left empty. */
    bool Read(banmap_t& banSet);

    const boost::filesystem::path& GetPath() const { return path; }

private:
    boost::filesystem::path path;
};

/** The bytes of a whole banlist.dat into banSet, as CBanListFile::Read checks them. */
bool ReadBanListData(const std::vector<char>& vchFile, banmap_t& banSet);

#endif // ZELQUENT_BANLISTFILE_H
