#ifndef ZELQUENT_COMPAT_WAKEPIPE_H
#define ZELQUENT_COMPAT_WAKEPIPE_H

/**
 * A pipe that wakes one waiting thread: Wake writes a byte (safe in a signal handler),
 * Wait blocks until a byte has arrived since the last Wait and takes them all. Both ends
 * are non-blocking and closed on exec; a pipe that could not be made reports IsOpen false.
 */
class CWakePipe
{
    int fdRead = -1;
    int fdWrite = -1;

public:
    CWakePipe();
    ~CWakePipe();
    CWakePipe(const CWakePipe&) = delete;
    CWakePipe& operator=(const CWakePipe&) = delete;

    bool IsOpen() const { return fdWrite >= 0; }
    /** The write end, for a signal handler (compat/signalflag.h). */
    int WakeDescriptor() const { return fdWrite; }
    void Wake() const;
    /** Returns once woken; at once when a byte is already there. */
    void Wait() const;
};

#endif // ZELQUENT_COMPAT_WAKEPIPE_H
