# quobin_core_library(NAME DIR [LIBS ...]): a headless library of every .cpp in DIR.
function(quobin_core_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
  target_link_libraries(quobin_headless INTERFACE ${name})
endfunction()

# quobin_gui_sources(DIR): every .cpp in DIR joins the window library.
function(quobin_gui_sources dir)
  if(NOT QUOBIN_GUI)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    target_sources(quobin_gui PRIVATE ${sources})
  endif()
endfunction()
