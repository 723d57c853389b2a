#ifndef ZELQUENT_THREADSAFETY_H
#define ZELQUENT_THREADSAFETY_H

/**
 * Clang's thread-safety attributes. Under Clang with -Wthread-safety they let the
 * compiler check that guarded data is only touched with its lock held and that
 * functions are called with the locks they require; other compilers see nothing.
 */
#if defined(__clang__)
#define ZELQ_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZELQ_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ZELQ_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ZELQ_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ZELQ_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) ZELQ_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) ZELQ_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ZELQ_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define EXCLUSIVE_LOCKS_REQUIRED(...) ZELQ_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define SHARED_LOCKS_REQUIRED(...) ZELQ_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define LOCKS_EXCLUDED(...) ZELQ_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) ZELQ_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) ZELQ_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) ZELQ_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) ZELQ_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) ZELQ_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ZELQ_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE_SHARED(...) ZELQ_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) ZELQ_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) ZELQ_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ZELQ_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif // ZELQUENT_THREADSAFETY_H
