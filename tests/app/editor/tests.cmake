# The screen is read straight from the X server (see screen_shot.cpp).
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/editor/screen_shot.cpp)
# The menu tests read the keys GTK shows beside the menu items.
target_link_libraries(${QUOBIN_TEST_TARGET} PRIVATE Quobin::gtk)
