# The screen is read straight from the X server (see screen_shot.cpp).
target_sources(${QUOBIN_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/editor/screen_shot.cpp)
