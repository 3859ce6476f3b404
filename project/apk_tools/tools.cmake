# The Java tools of the APK build and the application template, laid out beside the program:
#   jre                      a link to the system's Java runtime
#   tools/apkunpkg.jar       unpacks a package into a folder
#   tools/apkpkg.jar         packs a folder into a package
#   tools/signapk.jar        writes a digest manifest and an RSA signature into a package
#   tools/my.x509.pem        the signing certificate, and tools/my_private.pk8 its key
#                            (made once per build folder with openssl)
#   apk/app.apk              the application template, from tools/template/
# Without a Java compiler none of this is built; the APK build then fails at its first tool.
find_package(Java COMPONENTS Runtime Development)
find_program(QUOBIN_OPENSSL openssl)
if(NOT Java_FOUND OR NOT Java_JAR_EXECUTABLE OR NOT QUOBIN_OPENSSL)
  message(STATUS "Java tools not built: javac, jar or openssl missing")
  return()
endif()
include(UseJava)

set(quobin_tools_src ${CMAKE_CURRENT_LIST_DIR})
set(quobin_tools_out ${QUOBIN_PROGRAM_DIR}/tools)
file(MAKE_DIRECTORY ${quobin_tools_out} ${QUOBIN_PROGRAM_DIR}/apk)

# "jre" beside the program: the folder whose bin/java runs the tools.
get_filename_component(quobin_java_real ${Java_JAVA_EXECUTABLE} REALPATH)
get_filename_component(quobin_java_bin ${quobin_java_real} DIRECTORY)
get_filename_component(quobin_java_home ${quobin_java_bin} DIRECTORY)
file(CREATE_LINK ${quobin_java_home} ${QUOBIN_PROGRAM_DIR}/jre SYMBOLIC)

set(CMAKE_JAVA_COMPILE_FLAGS -encoding UTF-8 -Xlint:-options)
add_jar(quobin_apkunpkg SOURCES ${quobin_tools_src}/src/ApkUnpkg.java ENTRY_POINT ApkUnpkg
        OUTPUT_NAME apkunpkg OUTPUT_DIR ${quobin_tools_out})
add_jar(quobin_apkpkg SOURCES ${quobin_tools_src}/src/ApkPkg.java ENTRY_POINT ApkPkg
        OUTPUT_NAME apkpkg OUTPUT_DIR ${quobin_tools_out})
add_jar(quobin_signapk SOURCES ${quobin_tools_src}/src/SignApk.java ENTRY_POINT SignApk
        OUTPUT_NAME signapk OUTPUT_DIR ${quobin_tools_out})

set(quobin_key_pem ${CMAKE_CURRENT_BINARY_DIR}/quobin_signing_key.pem)
add_custom_command(
  OUTPUT ${quobin_tools_out}/my.x509.pem ${quobin_tools_out}/my_private.pk8
  COMMAND ${QUOBIN_OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 3650 -subj /CN=Quobin
          -keyout ${quobin_key_pem} -out ${quobin_tools_out}/my.x509.pem
  COMMAND ${QUOBIN_OPENSSL} pkcs8 -topk8 -nocrypt -inform PEM -outform DER
          -in ${quobin_key_pem} -out ${quobin_tools_out}/my_private.pk8
  COMMAND ${CMAKE_COMMAND} -E remove ${quobin_key_pem}
  COMMENT "Making the signing key of the APK build" VERBATIM)

file(GLOB_RECURSE quobin_template_files CONFIGURE_DEPENDS ${quobin_tools_src}/template/*)
add_custom_command(
  OUTPUT ${QUOBIN_PROGRAM_DIR}/apk/app.apk
  COMMAND ${CMAKE_COMMAND} -E remove -f ${QUOBIN_PROGRAM_DIR}/apk/app.apk
  COMMAND ${Java_JAR_EXECUTABLE} --create --no-manifest --file ${QUOBIN_PROGRAM_DIR}/apk/app.apk
          -C ${quobin_tools_src}/template .
  DEPENDS ${quobin_template_files}
  COMMENT "Packing the application template" VERBATIM)

add_custom_target(quobin_java_tools ALL
  DEPENDS ${QUOBIN_PROGRAM_DIR}/apk/app.apk ${quobin_tools_out}/my.x509.pem
          ${quobin_tools_out}/my_private.pk8)
add_dependencies(quobin_java_tools quobin_apkunpkg quobin_apkpkg quobin_signapk)
