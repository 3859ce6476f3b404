# The update tests serve pages over TLS on loopback.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::ssl Quobin::crypto)
