# The publish tests run the APK build against the tools and the template laid out beside the
# program, and check the package with apksigner and aapt and the signer's certificate with libcrypto.
if(TARGET quobin_java_tools)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin_java_tools)
endif()
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::crypto Quobin::png)
