// Built into every test program and fuzz target.

// OpenSSL frees a thread's state from a thread-exit destructor; a detached worker that is still
// finishing when the test program ends shows that state as a leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\n";
}
