// Built into every test program and fuzz target.

// OpenSSL frees a thread's state from a thread-exit destructor; a detached worker that is still
// finishing when the test program ends shows that state as a leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\n";
}

// ThreadSanitizer sees only what was built for it. libzmq's threads hand sockets and descriptors
// over through queues it cannot see, and glibc guards its time-zone cache with a lock inside libc:
// reports from inside those are left out; our code stays checked.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUOBIN_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUOBIN_THREAD_SANITIZER 1
#endif
#ifdef QUOBIN_THREAD_SANITIZER
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libzmq.so.5\n"
           "race:tzset_internal\n";
}
#endif
