# The stand-in device agent serves the screenshot of the device-screenshot test.
if(TARGET quobin-agent)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin-agent)
  target_compile_definitions(${QUOBIN_TEST_TARGET} PRIVATE
    QUOBIN_AGENT_PROGRAM="$<TARGET_FILE:quobin-agent>")
endif()
# The stand-in device agent runs inside the tests too (its core, not a window library).
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE quobin_agent_core)
# The pick list's swatches are read back from the screen (see tests/app/editor/screen_shot.cpp).
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/editor/screen_shot.cpp)
