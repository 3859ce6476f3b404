# The publish dialog's tests run the APK build against the tools laid out beside the program.
if(TARGET quobin_java_tools)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin_java_tools)
endif()
