# The layer rules, recorded where the layers are declared and checked over the includes by
# scripts/check-layers (the CTest test "layers"). Every layer exports the same include root, so
# linking alone would not refuse a wrong include; the check does.
#
# qel_layer_rule(<name> PATHS <repo-relative files or folders> [DEPS <layers>]
#                [OUTSIDE <outside library headers>] [ACYCLIC])
#   DEPS     the layers it may include (the ones below it follow from theirs).
#   OUTSIDE  the outside library headers it may include ("openssl/" is a folder, "httplib.h" a file);
#            a header any layer names here is refused in every layer that does not.
#   ACYCLIC  its modules (the folders right below its path) do not depend on each other in a cycle.
set_property(GLOBAL PROPERTY QEL_LAYER_RULES "")

function(qel_layer_rule name)
  cmake_parse_arguments(R "ACYCLIC" "" "PATHS;DEPS;OUTSIDE" ${ARGN})
  set(deps "")
  foreach(dep IN LISTS R_DEPS)
    if(dep MATCHES "^qel_")  # outside libraries are linked as targets too; only our layers count
      list(APPEND deps ${dep})
    endif()
  endforeach()
  list(JOIN R_PATHS " " paths)
  list(JOIN deps " " deps)
  list(JOIN R_OUTSIDE " " outside)
  set(acyclic 0)
  if(R_ACYCLIC)
    set(acyclic 1)
  endif()
  file(RELATIVE_PATH declared ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL APPEND_STRING PROPERTY QEL_LAYER_RULES
    "${name}\t${paths}\t${deps}\t${outside}\t${acyclic}\t${declared}\n")
endfunction()

# Writes the recorded rules for the check and registers it as a test; call once every layer is declared.
function(qel_layer_check)
  get_property(rules GLOBAL PROPERTY QEL_LAYER_RULES)
  set(file ${CMAKE_BINARY_DIR}/layers.tsv)
  file(WRITE ${file} "${rules}")
  if(QEL_BUILD_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME layers
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers
        --source ${CMAKE_SOURCE_DIR} --rules ${file} --allow ${CMAKE_SOURCE_DIR}/cmake/layer_exceptions.txt
        --include-root src --include-root tools)
  endif()
endfunction()
