# Start-up: most of a short command's instructions are the dynamic loader looking symbols up,
# and each lookup tries the process's libraries in load order until one defines the symbol.
# Naming first the libraries that define most of what is looked up (the C and C++ runtimes,
# OpenSSL, libcurl, and the TLS libraries that libcurl's own dependencies resolve against)
# ends most searches after a library or two instead of twenty: about 11% fewer instructions
# for `qel secrets get`. Only libraries the process loads anyway are named, so nothing more is
# loaded; the sanitizer builds are left alone, as their runtime has to come first.
set(QEL_LOAD_FIRST libc.so.6 libcrypto.so.3 libgnutls.so.30 libnettle.so.8 libstdc++.so.6 libcurl.so.4
  CACHE STRING "Libraries (sonames) that qel names first in its load order, where the process loads them anyway")

function(qel_load_order target)
  if(NOT QEL_SANITIZE STREQUAL "")
    return()
  endif()
  # What the process loads anyway: libcurl and everything libcurl loads, and the C++ runtime.
  find_library(qel_curl_path NAMES curl HINTS ${CURL_LIBRARY_DIRS} NO_CACHE)
  if(NOT qel_curl_path)
    return()
  endif()
  execute_process(COMMAND ldd ${qel_curl_path} OUTPUT_VARIABLE loaded RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
    OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(APPEND loaded "\nlibstdc++.so.6 => ${cxx_runtime} (0)\nlibcurl.so.4 => ${qel_curl_path} (0)\n")
  string(REPLACE "\n" ";" lines "${loaded}")
  set(first "")
  foreach(soname IN LISTS QEL_LOAD_FIRST)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(FIND "${line}" "${soname} => " at)
      if(at EQUAL 0)
        string(LENGTH "${soname} => " skip)
        string(SUBSTRING "${line}" ${skip} -1 rest)
        string(REGEX REPLACE " .*" "" path "${rest}")
        if(EXISTS "${path}")
          list(APPEND first "${path}")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
  if(first)
    # --no-as-needed: the names must stay in this order, even those qel itself does not call.
    list(JOIN first " " joined)
    target_link_options(${target} BEFORE PRIVATE "SHELL:-Wl,--push-state,--no-as-needed ${joined} -Wl,--pop-state")
  endif()
endfunction()
