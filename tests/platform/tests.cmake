# The message box tests look into GTK's own message dialog.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::gtk)
