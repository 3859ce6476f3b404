# Packed scripts built for the agent's tests.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qb_builder.cpp)
target_sources(${QUOBIN_TEST_TARGET} PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/device/core/tsan_zmq.cpp)
# The agent program itself, started by a test.
if(TARGET quobin-agent)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin-agent)
  target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE
    QUOBIN_AGENT_PROGRAM="$<TARGET_FILE:quobin-agent>")
endif()
# The host's side of adb's transport, for the stand-in device's tests.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/adb_test_host.cpp)
