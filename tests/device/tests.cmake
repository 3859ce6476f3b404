# The stand-in agent program serves the script-run tests of the main frame.
if(TARGET quobin-agent)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin-agent)
  target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE
    QUOBIN_AGENT_PROGRAM="$<TARGET_FILE:quobin-agent>")
endif()
