# The login callback listens on the fixed port 8443: tests that use it must not overlap.
set(QEL_TEST_PROPERTIES RESOURCE_LOCK qel_login_port_8443)
