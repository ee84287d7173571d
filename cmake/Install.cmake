# What `cmake --install` and the Debian packages put where. Two components: qel (the client, its
# page, the completions and the documents) and devserver (the local platform and its page).
include(GNUInstallDirs)

install(TARGETS qel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT qel)
install(TARGETS qel-devserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devserver)

install(FILES ${QEL_DOCS_DIR}/qel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT qel)
install(FILES ${QEL_DOCS_DIR}/qel-devserver.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT devserver)

# Where each shell looks for the completions of packaged commands.
install(FILES ${QEL_DOCS_DIR}/qel.bash RENAME qel
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT qel)
install(FILES ${QEL_DOCS_DIR}/_qel DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT qel)
install(FILES ${QEL_DOCS_DIR}/qel.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT qel)

# Debian's documents: the copyright notice and a compressed change log in each package's folder.
set(QEL_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${QEL_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${QEL_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${QEL_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(qel_changelog ALL DEPENDS ${QEL_CHANGELOG_GZ})

install(FILES README.md LICENSE packaging/copyright ${QEL_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT qel)
install(FILES packaging/copyright ${QEL_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qel-devserver COMPONENT devserver)
