# The stand-in is driven as the IDE drives a device: through the device core's client and script
# manager, with scripts the project core packs.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE quobin_device_core quobin_project_core)
# Packed scripts built for the agent's tests.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qb_builder.cpp)
# The agent program itself, started by a test.
if(TARGET quobin-agent)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin-agent)
  target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE
    QUOBIN_AGENT_PROGRAM="$<TARGET_FILE:quobin-agent>")
endif()
# The host's side of adb's transport, for the stand-in device's tests.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/adb_test_host.cpp)
# The adb-device mode on one machine, run again inside a network namespace of its own (in the
# plain run it skips itself).
if(TARGET quobin-agent)
  if(QUOBIN_ADB)
    target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE QUOBIN_ADB_PROGRAM="${QUOBIN_ADB}")
  endif()
  add_test(NAME AgentAdbMode.in_private_net
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/in-private-net
                   $<TARGET_FILE:${QUOBIN_TEST_TARGET}> --gtest_filter=AgentAdbMode.*)
  set_tests_properties(AgentAdbMode.in_private_net PROPERTIES LABELS headless-confined
                       TIMEOUT 300)
endif()
# Native code a forged chunk loads into a script's process, to show what the sandbox keeps out.
add_library(quobin_sandbox_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/sandbox_probe_lib.c)
add_dependencies(${QUOBIN_TEST_TARGET} quobin_sandbox_probe)
target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE
  QUOBIN_SANDBOX_PROBE_LIB="$<TARGET_FILE:quobin_sandbox_probe>")
