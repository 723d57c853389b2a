/*
 * Turns bytes in a pipe into wake-ups for a thread sleeping in poll.
 */
#include "compat/wakepipe.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

CWakePipe::CWakePipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        fdRead = fds[0];
        fdWrite = fds[1];
    }
}

CWakePipe::~CWakePipe()
{
    if (fdRead >= 0) close(fdRead);
    if (fdWrite >= 0) close(fdWrite);
}

void CWakePipe::Wake() const
{
    if (fdWrite < 0) return;
    // Wake may interrupt other code as part of a signal handler, so errno must come out unchanged.
    const int nSavedErrno = errno;
    const char c = 1;
    // A full pipe already holds a wake-up.
    const ssize_t nWritten = write(fdWrite, &c, 1);
    (void)nWritten;
    errno = nSavedErrno;
}

void CWakePipe::Wait() const
{
    if (fdRead < 0) return;
    struct pollfd pfd = {fdRead, POLLIN, 0};
    while (poll(&pfd, 1, -1) < 0 && errno == EINTR) {
    }
    char buf[64];
    // Reads until the pipe is empty, so several Wake calls before this point end a single Wait.
    while (read(fdRead, buf, sizeof(buf)) > 0) {
    }
}
