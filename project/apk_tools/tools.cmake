# The outside programs and data of the APK build, laid out beside the program:
#   jre                      a link to Debian's Java runtime
#   tools/apkunpkg.jar       apktool ("-f d TEMPLATE -o FOLDER")
#   tools/apkpkg.jar         apktool ("b FOLDER -o PACKAGE")
#   tools/signapk.jar        a link to Debian's signapk
#   tools/my.x509.pem        the signing certificate (PEM) and tools/my_private.pk8 its key
#                            (unencrypted PKCS#8, DER); made with openssl when missing, so a key
#                            put there by hand is kept (make_signing_key.cmake)
#   apk/app.apk              the application template, built with aapt2 from template/ against
#                            Debian's Android framework resources
# Whatever is missing is left out with a note; the APK build then fails at the step that needs it.
find_package(Java COMPONENTS Runtime)
find_program(QUOBIN_OPENSSL openssl)
find_program(QUOBIN_AAPT2 aapt2)
find_file(QUOBIN_SIGNAPK_JAR signapk.jar PATHS /usr/share/signapk NO_DEFAULT_PATH)
find_file(QUOBIN_FRAMEWORK_RES framework-res.apk PATHS /usr/share/android-framework-res
          NO_DEFAULT_PATH)
set(QUOBIN_APKTOOL_DIR /usr/share/apktool CACHE PATH "Folder of Debian's apktool jars")

set(quobin_tools_src ${CMAKE_CURRENT_LIST_DIR})
set(quobin_tools_out ${QUOBIN_PROGRAM_DIR}/tools)
file(MAKE_DIRECTORY ${quobin_tools_out} ${QUOBIN_PROGRAM_DIR}/apk)

# "jre" beside the program: the folder whose bin/java runs the tools.
if(Java_JAVA_EXECUTABLE)
  get_filename_component(quobin_java_real ${Java_JAVA_EXECUTABLE} REALPATH)
  get_filename_component(quobin_java_bin ${quobin_java_real} DIRECTORY)
  get_filename_component(quobin_java_home ${quobin_java_bin} DIRECTORY)
  file(CREATE_LINK ${quobin_java_home} ${QUOBIN_PROGRAM_DIR}/jre SYMBOLIC)
else()
  message(STATUS "APK build: no Java runtime")
endif()

# apktool ships its classes in several jars and no runnable one; "java -jar" needs one whose
# manifest names the entry class and the others. Manifest lines stay within 72 bytes: each jar
# goes on a continuation line of its own.
file(GLOB quobin_apktool_jars ${QUOBIN_APKTOOL_DIR}/*.jar)
if(quobin_apktool_jars)
  set(quobin_launcher_dir ${CMAKE_CURRENT_BINARY_DIR}/apktool_launcher)
  set(quobin_manifest "Manifest-Version: 1.0\r\nMain-Class: brut.apktool.Main\r\nClass-Path:")
  foreach(jar ${quobin_apktool_jars})
    string(APPEND quobin_manifest " ${jar}\r\n ")
  endforeach()
  string(REGEX REPLACE " $" "\r\n" quobin_manifest "${quobin_manifest}")
  file(WRITE ${quobin_launcher_dir}/META-INF/MANIFEST.MF "${quobin_manifest}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${quobin_launcher_dir}/apktool.jar
                          --format=zip META-INF/MANIFEST.MF
                  WORKING_DIRECTORY ${quobin_launcher_dir} RESULT_VARIABLE quobin_jar_failed)
  if(NOT quobin_jar_failed)
    set_property(GLOBAL PROPERTY QUOBIN_APKTOOL_LAUNCHER ${quobin_launcher_dir}/apktool.jar)
    file(CREATE_LINK ${quobin_launcher_dir}/apktool.jar ${quobin_tools_out}/apkunpkg.jar SYMBOLIC)
    file(CREATE_LINK ${quobin_launcher_dir}/apktool.jar ${quobin_tools_out}/apkpkg.jar SYMBOLIC)
  endif()
else()
  message(STATUS "APK build: apktool not found in ${QUOBIN_APKTOOL_DIR}")
endif()

if(QUOBIN_SIGNAPK_JAR)
  file(CREATE_LINK ${QUOBIN_SIGNAPK_JAR} ${quobin_tools_out}/signapk.jar SYMBOLIC)
else()
  message(STATUS "APK build: signapk not found")
endif()

set(quobin_tools_outputs)
if(QUOBIN_OPENSSL)
  # Run at every build, since a key put there by hand must never be replaced.
  add_custom_target(quobin_signing_key
    COMMAND ${CMAKE_COMMAND} -DOPENSSL=${QUOBIN_OPENSSL} -DOUT=${quobin_tools_out}
            -P ${quobin_tools_src}/make_signing_key.cmake
    VERBATIM)
else()
  message(STATUS "APK build: no openssl to make the signing key")
endif()

# The template's type ids are pinned so that type 1 stays free for attributes: apktool rebuilds
# the unpacked template with aapt, which refuses a resource table whose first type is not "attr".
if(QUOBIN_AAPT2 AND QUOBIN_FRAMEWORK_RES)
  set(quobin_template ${quobin_tools_src}/template)
  set(quobin_flat ${CMAKE_CURRENT_BINARY_DIR}/template_res.zip)
  file(GLOB_RECURSE quobin_template_files CONFIGURE_DEPENDS ${quobin_template}/*)
  add_custom_command(
    OUTPUT ${QUOBIN_PROGRAM_DIR}/apk/app.apk
    COMMAND ${CMAKE_COMMAND} -E remove -f ${quobin_flat} ${QUOBIN_PROGRAM_DIR}/apk/app.apk
    COMMAND ${QUOBIN_AAPT2} compile --dir ${quobin_template}/res -o ${quobin_flat}
    COMMAND ${QUOBIN_AAPT2} link -o ${QUOBIN_PROGRAM_DIR}/apk/app.apk
            -I ${QUOBIN_FRAMEWORK_RES} --manifest ${quobin_template}/AndroidManifest.xml
            --stable-ids ${quobin_tools_src}/template_ids.txt -A ${quobin_template}/assets
            ${quobin_flat}
    DEPENDS ${quobin_template_files} ${quobin_tools_src}/template_ids.txt
    COMMENT "Building the application template" VERBATIM)
  list(APPEND quobin_tools_outputs ${QUOBIN_PROGRAM_DIR}/apk/app.apk)
else()
  message(STATUS "APK build: no aapt2 or Android framework resources for the template")
endif()

add_custom_target(quobin_java_tools ALL DEPENDS ${quobin_tools_outputs})
if(TARGET quobin_signing_key)
  add_dependencies(quobin_java_tools quobin_signing_key)
endif()
