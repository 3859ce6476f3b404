# Extra wiring of the device_core tests. Helpers of several test files share this file; keep
# each block to its own helper.

# Discovery: namespaces made by the tests, and the probe program run inside them.
add_executable(discovery_probe ${CMAKE_CURRENT_LIST_DIR}/discovery_probe.cpp)
target_link_libraries(discovery_probe PRIVATE quobin_device_core)
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/discovery_netns.cpp)
add_dependencies(${QUOBIN_TEST_TARGET} discovery_probe)
target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE
  DISCOVERY_PROBE="$<TARGET_FILE:discovery_probe>")

# adb: a stand-in adb program written by the tests.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/adb_fake.cpp)

# Command channel: a scripted device on loopback, speaking through libzmq itself.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fake_device.cpp)
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::zmq)
