#ifndef ZELQUENT_PEERSFILE_H
#define ZELQUENT_PEERSFILE_H

// peers.dat in the network's data directory: the address manager across restarts, in the
// envelope of checksumfile.h around CAddrMan's saved form (addrman.h).

#include "checksumfile.h"

#include <vector>

#include <boost/filesystem/path.hpp>

class CAddrMan;

class CPeersFile
{
public:
    /** "peers.dat" in the network's data directory. */
    CPeersFile();
    explicit CPeersFile(const boost::filesystem::path& pathIn) : path(pathIn) {}

    /** Replaces the file by the manager's saved form; false (logged) leaves the old file. */
    bool Write(const CAddrMan& addr, CFileReplaceSteps& steps = SystemFileSteps());
    /** Reads the file into the manager; on any failure (logged) the manager is left empty
     *  with a fresh key. */
    bool Read(CAddrMan& addr);

    const boost::filesystem::path& GetPath() const { return path; }

private:
    boost::filesystem::path path;
};

/** The bytes of a whole peers.dat into the manager, as CPeersFile::Read checks them. */
bool ReadPeersData(const std::vector<char>& vchFile, CAddrMan& addr);

/** Saves the process-wide manager to peers.dat and logs how long it took. */
void DumpAddresses();

#endif // ZELQUENT_PEERSFILE_H
