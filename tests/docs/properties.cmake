# The generated pages and completions are read from the build tree, as they are installed.
add_dependencies(${target} qel_docs)
target_compile_definitions(${target} PRIVATE QEL_DOCS_DIR="${QEL_DOCS_DIR}")
