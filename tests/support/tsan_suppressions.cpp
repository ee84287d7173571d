// Linked into every test binary. The loopback test servers (cpp-httplib, not built for
// ThreadSanitizer) match requests with std::regex in ways the sanitizer cannot follow; reports
// from inside that library are about the servers, not about the code under test.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so.0.11\n"; }
