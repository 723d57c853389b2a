/*
 * Wraps file system calls so that failures come back as error codes instead of through errno.
 */
#include "compat/fileops.h"

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int CompatSyncFile(int fd)
{
    if (fsync(fd) != 0)
        return errno;
    return 0;
}

int CompatSetFileSize(int fd, uint64_t nSize)
{
    // off_t is signed, so a larger size would turn negative in the cast below.
    if (nSize > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return EFBIG;
    if (ftruncate(fd, static_cast<off_t>(nSize)) != 0)
        return errno;
    return 0;
}

int CompatGrowFile(int fd, uint64_t nSize)
{
    if (nSize > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return EFBIG;
    struct stat st;
    if (fstat(fd, &st) != 0)
        return errno;
    if (static_cast<uint64_t>(st.st_size) >= nSize)
        return 0;
    const off_t nStart = st.st_size;
    // Asks only for the missing tail: growing 100 bytes to 250 allocates 150 from offset 100.
    // posix_fallocate returns its error code and does not set errno.
    const int nErr = posix_fallocate(fd, nStart, static_cast<off_t>(nSize) - nStart);
    if (nErr == 0)
        return 0;
    if (nErr != EOPNOTSUPP && nErr != EINVAL)
        return nErr;
    // No allocation support here: at least extend the size (the file is shorter, so
    // this only adds zeros at the end).
    return CompatSetFileSize(fd, nSize);
}

int CompatCreatePrivateFile(const char* pszPath, FILE** pfile)
{
    const int fd = open(pszPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // close may overwrite errno, so the cause is saved first.
        const int nErr = errno;
        close(fd);
        return nErr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    *pfile = file;
    return 0;
}
