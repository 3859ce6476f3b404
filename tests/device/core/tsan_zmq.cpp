// libzmq is not built for ThreadSanitizer: its threads hand sockets and descriptors over through
// queues the sanitizer cannot see, so the descriptor calls it makes on its own threads look
// unordered. Those reports come from inside the library and are left out; our code stays checked.
// glibc's time-zone cache is guarded by a lock inside libc that the sanitizer cannot see either.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUOBIN_TSAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUOBIN_TSAN_BUILD 1
#endif

#ifdef QUOBIN_TSAN_BUILD
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libzmq.so.5\n"
           "race:tzset_internal\n";
}
#endif
