// Linked into the test programs of the wallet storage. Berkeley DB takes its own mutexes
// in orders of its own inside one call (its latches back off rather than wait), which
// ThreadSanitizer reports as lock-order inversions within the library; those reports are
// the library's alone and are left out. Races, and cycles through the program's own locks,
// are still reported.

#include "sync.h"

#ifdef ZELQ_THREAD_SANITIZER
extern "C" const char* __tsan_default_suppressions()
{
    return "deadlock:libdb_cxx-5.3.so\n";
}
#endif
