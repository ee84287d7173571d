// The loopback test server (cpp-httplib, not built for ThreadSanitizer) matches requests with
// std::regex in ways the sanitizer cannot follow; reports from inside it are about the server,
// not about the code under test.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so.0.11\n"; }
