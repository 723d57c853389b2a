/*
 * Gives the wallet's storage its POSIX file steps. A copy is written to a temporary file in the
 * destination's directory and then handed to the rename, which replaces the target in one step and
 * syncs the directories involved. The copy and the rename report failure as false with an error
 * text, and no state is kept between calls.
 */
#include "wallet/dbfiles.h"

#include "compat/fileops.h"
#include "random.h"
#include "utilstrencodings.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

void CreatePrivateDirectory(const fs::path& path)
{
    ::mkdir(path.string().c_str(), S_IRWXU);
}

FILE* OpenPrivateAppendFile(const fs::path& path)
{
    const int fd =
        ::open(path.string().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "a");
    // Without a stream nothing else owns the descriptor, so it is closed here; otherwise closing
    // the stream closes it.
    if (file == nullptr)
        ::close(fd);
    return file;
}

bool SyncDirectory(const fs::path& pathDir)
{
    // A bare file name has an empty parent path, which stands for the current directory.
    const int fd = ::open(pathDir.empty() ? "." : pathDir.string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool fOk = CompatSyncFile(fd) == 0;
    ::close(fd);
    return fOk;
}

bool RenameDurably(const fs::path& pathFrom, const fs::path& pathTo, std::string& strError)
{
    if (::rename(pathFrom.string().c_str(), pathTo.string().c_str()) != 0) {
        strError = std::strerror(errno);
        return false;
    }
    SyncDirectory(pathTo.parent_path());
    // The removal of the old name is recorded in the source's directory, so a move between
    // directories needs both synced.
    if (pathFrom.parent_path() != pathTo.parent_path())
        SyncDirectory(pathFrom.parent_path());
    return true;
}

bool CopyFileDurably(const fs::path& pathFrom, const fs::path& pathTo, std::string& strError)
{
    const int fdIn = ::open(pathFrom.string().c_str(), O_RDONLY | O_CLOEXEC);
    if (fdIn < 0) {
        strError = std::string(std::strerror(errno)) + ": " + pathFrom.string();
        return false;
    }
    unsigned char rand[8];
    GetRandBytes(rand, sizeof(rand));
    // The temporary file shares the destination's directory because a rename cannot cross file
    // systems. For "a.dat" the name is ".a.dat.", 16 hex digits and ".tmp".
    const fs::path pathTemp =
        pathTo.parent_path() / ("." + pathTo.filename().string() + "." + BytesToHex(rand, rand + sizeof(rand)) + ".tmp");
    FILE* fileOut = nullptr;
    const int nCreate = CompatCreatePrivateFile(pathTemp.string().c_str(), &fileOut);
    if (nCreate != 0) {
        ::close(fdIn);
        strError = std::string(std::strerror(nCreate)) + ": " + pathTemp.string();
        return false;
    }
    bool fOk = true;
    std::vector<char> buf(1 << 16);
    while (fOk) {
        const ssize_t n = ::read(fdIn, buf.data(), buf.size());
        // A signal interrupted the read before it delivered any bytes, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            strError = std::strerror(errno);
            fOk = false;
            break;
        }
        if (n == 0)
            break;
        if (std::fwrite(buf.data(), 1, n, fileOut) != static_cast<size_t>(n)) {
            strError = std::strerror(errno);
            fOk = false;
        }
    }
    ::close(fdIn);
    if (fOk && CompatSyncFile(::fileno(fileOut)) != 0) {
        strError = std::strerror(errno);
        fOk = false;
    }
    // The stream is closed even after an error, but the text of the first failure is kept.
    if (std::fclose(fileOut) != 0 && fOk) {
        strError = std::strerror(errno);
        fOk = false;
    }
    if (fOk)
        fOk = RenameDurably(pathTemp, pathTo, strError);
    // The destination is still untouched here, so only the temporary file has to go.
    if (!fOk)
        ::unlink(pathTemp.string().c_str());
    return fOk;
}
