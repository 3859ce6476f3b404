# The package test builds the package from this build with cpack and runs its tools.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE quobin_services)
add_dependencies(${QUOBIN_TEST_TARGET} quobin quobin-agent quobin_webview quobin_package_files
                 quobin_java_tools)
