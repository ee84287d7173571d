# One interface target carries the warning and sanitizer flags; every target of ours links it.
add_library(qel_options INTERFACE)
target_compile_options(qel_options INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wshadow -Wconversion -Wno-sign-conversion)
target_link_options(qel_options INTERFACE -Wl,--as-needed)

if(QEL_SANITIZE STREQUAL "address")
  target_compile_options(qel_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(qel_options INTERFACE -fsanitize=address,undefined)
elseif(QEL_SANITIZE STREQUAL "thread")
  target_compile_options(qel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qel_options INTERFACE -fsanitize=thread)
elseif(QEL_SANITIZE STREQUAL "fuzzer")
  target_compile_options(qel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(qel_options INTERFACE -fsanitize=address,undefined)
elseif(NOT QEL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "unknown QEL_SANITIZE value: ${QEL_SANITIZE}")
endif()

# Formatting: `cmake --build --preset default --target format` rewrites the sources,
# `--target format-check` fails when a file is not formatted.
find_program(CLANG_FORMAT clang-format)
if(CLANG_FORMAT)
  file(GLOB_RECURSE qel_format_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
    ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.h ${CMAKE_SOURCE_DIR}/bench/*.cpp
    ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${qel_format_sources} COMMENT "Formatting the sources")
  add_custom_target(format-check COMMAND ${CLANG_FORMAT} --dry-run --Werror ${qel_format_sources}
    COMMENT "Checking the formatting")
endif()
