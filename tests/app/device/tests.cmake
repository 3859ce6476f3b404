# The stand-in agent program serves the script-run tests of the main frame.
if(TARGET quobin-agent)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin-agent)
  target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE
    QUOBIN_AGENT_PROGRAM="$<TARGET_FILE:quobin-agent>")
endif()

# The adb road end to end with Debian's adb, run again inside a network namespace of its own (in
# the plain run it skips itself).
if(TARGET quobin-agent AND QUOBIN_ADB)
  target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE QUOBIN_ADB_PROGRAM="${QUOBIN_ADB}")
  add_test(NAME AdbRoadE2E.in_private_net
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/in-private-net
                   $<TARGET_FILE:${QUOBIN_TEST_TARGET}> --gtest_filter=AdbRoadE2E.*)
  set_tests_properties(AdbRoadE2E.in_private_net PROPERTIES LABELS gui
                       TIMEOUT 300 ENVIRONMENT QUOBIN_UPDATE_URL=off)
endif()
