# The version text and the commit the build came from are injected into the version command.
set(QEL_VERSION "0.1.6" CACHE STRING "Version text of the CLI")
set(QEL_GIT_SHA "" CACHE STRING "Commit identifier of the build (40 hex digits); found with git when empty")
if(QEL_GIT_SHA STREQUAL "")
  execute_process(COMMAND git rev-parse HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE QEL_DETECTED_SHA OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE QEL_GIT_RESULT ERROR_QUIET)
  if(NOT QEL_GIT_RESULT EQUAL 0 OR QEL_DETECTED_SHA STREQUAL "")
    set(QEL_DETECTED_SHA "0000000000000000000000000000000000000000")
  endif()
else()
  set(QEL_DETECTED_SHA "${QEL_GIT_SHA}")
endif()
