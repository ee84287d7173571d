# Debian packages from one build: qel (the client) and qel-devserver (the local platform).
# scripts/package builds them from a clean release build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qel developers")
set(CPACK_PACKAGE_CONTACT "qel developers <qel-dev@lists.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL qel devserver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the shared libraries the binaries actually link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_QEL_PACKAGE_NAME qel)
set(CPACK_DEBIAN_QEL_PACKAGE_SECTION utils)
# The first line is the summary; CPack indents the rest as the extended description.
set(CPACK_COMPONENT_QEL_DESCRIPTION "command-line client for the Tamber Secrets service
qel manages the apps and secrets of a YRT project in the Tamber Secrets
service from the command line, and runs processes with the secrets of an
app injected as environment variables. Manual page and bash, zsh and fish
completions included.")

set(CPACK_DEBIAN_DEVSERVER_PACKAGE_NAME qel-devserver)
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_DEVSERVER_DESCRIPTION "local YRT platform for testing qel
qel-devserver serves an HTTPS identity provider, the Tamber Secrets service
and the resource manager on loopback, with state seeded from a file, for
tests, demos and CI pipelines that run qel without the real service.")

include(CPack)
