# The version text and the commit the build came from are injected into the version command.
# The commit is read at every build, so the binary names the commit it was really built from.
set(QEL_VERSION "0.1.6" CACHE STRING "Version text of the CLI")
set(QEL_GIT_SHA "" CACHE STRING "Commit identifier of the build (40 hex digits); read from git when empty")

function(qel_build_info_target target output)
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${output}
            -DVERSION=${QEL_VERSION} -DSHA=${QEL_GIT_SHA}
            -DTEMPLATE=${CMAKE_SOURCE_DIR}/src/build_info.h.in
            -P ${CMAKE_SOURCE_DIR}/cmake/WriteBuildInfo.cmake
    BYPRODUCTS ${output}
    COMMENT "Recording the build's version and commit")
endfunction()
