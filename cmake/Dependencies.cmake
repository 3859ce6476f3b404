# Every outside library, as one imported target each. Folders link these names only.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# A pkg-config module as the imported target Quobin::<alias>.
macro(quobin_pkg_target alias prefix module)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
  add_library(Quobin::${alias} ALIAS PkgConfig::${prefix})
endmacro()

quobin_pkg_target(lua LUA lua5.3)
quobin_pkg_target(zmq ZMQ libzmq)
quobin_pkg_target(tinyxml2 TINYXML2 tinyxml2)
quobin_pkg_target(jsoncpp JSONCPP jsoncpp)
quobin_pkg_target(curl CURL libcurl)
quobin_pkg_target(crypto CRYPTO libcrypto)
quobin_pkg_target(ssl SSL libssl)
quobin_pkg_target(zlib ZLIB zlib)
quobin_pkg_target(png PNG libpng)
quobin_pkg_target(jpeg JPEG libjpeg)
quobin_pkg_target(tiff TIFF libtiff-4)
quobin_pkg_target(openjp2 OPENJP2 libopenjp2)
quobin_pkg_target(seccomp SECCOMP libseccomp)

find_library(MNG_LIBRARY mng REQUIRED)
find_path(MNG_INCLUDE_DIR libmng.h REQUIRED)
add_library(Quobin::mng UNKNOWN IMPORTED)
set_target_properties(Quobin::mng PROPERTIES IMPORTED_LOCATION ${MNG_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${MNG_INCLUDE_DIR})

# wxWidgets with the components given as one interface target, made right after its own search
# (each search sets the same variables anew).
macro(quobin_wx_target name)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endmacro()

if(QUOBIN_GUI)
  # The browser library is linked only into the browser module (platform/webview_module).
  quobin_wx_target(quobin_wx_webview webview core base)
  quobin_wx_target(quobin_wx aui stc html adv core base xml net)
  add_library(Quobin::wx ALIAS quobin_wx)
  # GTK itself for what wx does not reach: the print operation with its selection choice.
  quobin_pkg_target(gtk GTK3 gtk+-3.0)
  quobin_pkg_target(gtk_unix_print GTK3_UNIX_PRINT gtk+-unix-print-3.0)
endif()

find_package(GTest REQUIRED)
if(QUOBIN_BENCH)
  find_package(benchmark REQUIRED)
endif()
