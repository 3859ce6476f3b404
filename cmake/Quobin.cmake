# quobin_core_library(NAME DIR [LIBS ...]): a headless library of every .cpp in DIR.
function(quobin_core_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
  if(NOT sources)
    return()
  endif()
  # A sibling library that has no sources yet is left out rather than failing the link.
  set(libs "")
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^quobin_" AND NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND libs ${lib})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${libs} Threads::Threads)
  target_link_libraries(quobin_headless INTERFACE ${name})
endfunction()

# quobin_gui_library(NAME DIR [LIBS ...]): the window library of a subsystem, every .cpp in DIR.
# LIBS are what its windows use: their own core, quobin_platform_gui (which carries the shell's
# interface header) and other headless libraries; never another subsystem's windows or the shell.
function(quobin_gui_library name dir)
  if(NOT QUOBIN_GUI)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Quobin::wx PRIVATE Quobin::gtk)
endfunction()
