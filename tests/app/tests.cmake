# The second-start test runs the program itself.
if(TARGET quobin)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin)
endif()
