# The publish dialog's tests run the APK build against the tools laid out beside the program.
if(TARGET quobin_java_tools)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin_java_tools)
endif()
# The package view's test reads the screen straight from the X server.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/editor/screen_shot.cpp)
