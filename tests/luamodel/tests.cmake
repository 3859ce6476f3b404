# The library's demos are checked by the Lua 5.3 compiler.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::lua)
