# The chunk tests compile and load Lua to make and check their chunks.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::lua)
