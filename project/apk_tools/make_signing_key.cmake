# Makes the APK build's signing key in the forms signapk reads: OUT/my.x509.pem (certificate, PEM)
# and OUT/my_private.pk8 (private key, unencrypted PKCS#8 DER). A pair already there, such as
# one's own key, is left alone. Run with -DOPENSSL=<program> -DOUT=<folder>.
if(EXISTS ${OUT}/my.x509.pem AND EXISTS ${OUT}/my_private.pk8)
  return()
endif()
if(EXISTS ${OUT}/my.x509.pem OR EXISTS ${OUT}/my_private.pk8)
  message(WARNING "${OUT} holds only one of my.x509.pem and my_private.pk8: signing will fail "
                  "until both are there")
  return()
endif()
set(key_pem ${OUT}/my_private.pem.part)
execute_process(
  COMMAND ${OPENSSL} genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ${key_pem}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${OPENSSL} req -x509 -new -key ${key_pem} -days 10000 -subj /CN=Quobin
          -out ${OUT}/my.x509.pem
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${OPENSSL} pkcs8 -topk8 -nocrypt -inform PEM -outform DER -in ${key_pem}
          -out ${OUT}/my_private.pk8
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${key_pem})
message(STATUS "Made the signing key of the APK build in ${OUT}")
