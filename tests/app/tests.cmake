# The second-start test runs the program itself.
if(TARGET quobin)
  add_dependencies(${QUOBIN_TEST_TARGET} quobin)
endif()
# The print test clicks the GTK print dialog's own buttons.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::gtk Quobin::gtk_unix_print)
# The about box test reads the screen straight from the X server.
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/editor/screen_shot.cpp)
