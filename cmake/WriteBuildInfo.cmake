# Script mode: writes the build-info header, touching it only when its contents change.
if(SHA STREQUAL "")
  execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE SHA OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0 OR NOT SHA MATCHES "^[0-9a-f]+$")
    set(SHA "0000000000000000000000000000000000000000")
  endif()
endif()
set(QEL_VERSION "${VERSION}")
set(QEL_DETECTED_SHA "${SHA}")
configure_file(${TEMPLATE} ${OUTPUT}.tmp @ONLY)
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
