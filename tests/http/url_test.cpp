/*
 * Checks URL parsing and printing, the path and query escaping functions, and form encoding
 * against tables of exact expected text. Parsed parts are compared as whole Url values built by U,
 * and error texts are compared word for word, so a changed message fails here. Several tests go
 * both ways, from value to text and back, to show that nothing is lost in between.
 */
#include <gtest/gtest.h>

#include "platform/http/url.h"

namespace platform::http {
namespace {

// A URL from its parts in field order (the tail may be left out).
Url U(std::string scheme, std::string userInfo, std::string host, std::string path, std::string rawQuery = "",
      std::string fragment = "", std::string opaque = "") {
  Url u;
  u.scheme = std::move(scheme);
  u.userInfo = std::move(userInfo);
  u.host = std::move(host);
  u.path = std::move(path);
  u.rawQuery = std::move(rawQuery);
  u.fragment = std::move(fragment);
  u.opaque = std::move(opaque);
  return u;
}

struct ParseCase {
  const char* text;
  Url want;
};

TEST(ParseUrl, SplitsTheParts) {
  // The scheme is lowered but the host keeps its case. The path is stored decoded, while the query
  // stays as written. Without "//" after the scheme the rest is opaque, so "localhost:8080" gives
  // the scheme "localhost" and not a host with a port.
  const ParseCase cases[] = {
      {"HTTPS://Example.com:8443/a%20b/c?x=1&y=%2F#frag",
       U("https", "", "Example.com:8443", "/a b/c", "x=1&y=%2F", "frag")},
      {"http://user:pw@[::1]:80/", U("http", "user:pw", "[::1]:80", "/")},
      {"http://host", U("http", "", "host", "")},
      {"example", U("", "", "", "example")},
      {"/only/a/path?q", U("", "", "", "/only/a/path", "q")},
      {"mailto:someone", U("mailto", "", "", "", "", "", "someone")},
      {"localhost:8080", U("localhost", "", "", "", "", "", "8080")},
  };
  for (const auto& c : cases) {
    auto got = ParseUrl(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error().Text();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseUrl, RejectsMalformedText) {
  const std::pair<const char*, const char*> cases[] = {
      {"://x", R"(parse "://x": missing protocol scheme)"},
      {"http://h/%zz", R"(parse "http://h/%zz": invalid URL escape "%zz")"},
      {"http://h/%4", R"(parse "http://h/%4": invalid URL escape "%4")"},
      {"http://h:8x/", R"(parse "http://h:8x/": invalid port ":8x" after host)"},
      {"http://h/\n", R"(parse "http://h/\n": net/url: invalid control character in URL)"},
      {"a:b/c:d", nullptr},  // a scheme "a": valid
      {"1a:b", R"(parse "1a:b": first path segment in URL cannot contain colon)"},
  };
  for (const auto& [text, want] : cases) {
    auto got = ParseUrl(text);
    if (want == nullptr) {
      EXPECT_TRUE(got) << text;
      continue;
    }
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().Text(), want);
  }
}

TEST(Url, StringEscapesThePathAndRoundTrips) {
  // A question mark inside the path becomes %3F, or it would start the query. A relative path gets
  // a slash after a host, and "a:b" gets "./" in front so that "a" is not read as a scheme.
  const std::pair<Url, const char*> cases[] = {
      {U("http", "", "h:1", "/a b/ü?/c", "k=v"), "http://h:1/a%20b/%C3%BC%3F/c?k=v"},
      {U("http", "", "h", "rel"), "http://h/rel"},
      {U("", "", "", "a:b"), "./a:b"},
      {U("https", "", "h", "/x", "", "a b"), "https://h/x#a%20b"},
  };
  for (const auto& [url, want] : cases) {
    EXPECT_EQ(url.String(), want);
    if (url.host.empty()) continue;
    auto back = ParseUrl(url.String());
    ASSERT_TRUE(back);
    // The path "rel" comes back as "/rel", because String had to put a slash between host and
    // path.
    EXPECT_EQ(back->path, url.path.starts_with('/') ? url.path : "/" + url.path);
  }
}

TEST(Url, HostnamePortAndRequestUri) {
  auto u = ParseUrl("http://[fe80::1]:8080/p%2Fq?a=1");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Hostname(), "fe80::1");
  EXPECT_EQ(u->Port(), "8080");
  EXPECT_EQ(u->path, "/p/q");
  EXPECT_EQ(u->RequestUri(), "/p%2Fq?a=1") << "an escaped slash stays escaped";
  // The copy carries over the escaped form of the old path. RequestUri must notice that it no
  // longer matches the new path and escape that one instead.
  Url changed = *u;
  changed.path = "/other/p/q";
  EXPECT_EQ(changed.RequestUri(), "/other/p/q?a=1") << "a stale raw path is not used";
  auto bare = ParseUrl("http://h");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->Port(), "");
  EXPECT_EQ(bare->Hostname(), "h");
  // A request line needs a path, so an empty one is sent as "/".
  EXPECT_EQ(bare->RequestUri(), "/");
}

TEST(Escape, SegmentAndQueryForms) {
  // The slash is escaped because it would split the segment, while + = & @ and : stay as they are.
  // The query form below escapes those signs and writes a space as a plus.
  EXPECT_EQ(PathEscape("a/b c;d,e?f+g=h&i@j:k~"), "a%2Fb%20c%3Bd%2Ce%3Ff+g=h&i@j:k~");
  EXPECT_EQ(QueryEscape("a/b c;d+e=&*~"), "a%2Fb+c%3Bd%2Be%3D%26%2A~");
  EXPECT_EQ(PathEscape(""), "");
  // A plus means a space only in the query form; PathUnescape below leaves it alone.
  EXPECT_EQ(*QueryUnescape("a+b%2Bc"), "a b+c");
  EXPECT_EQ(*PathUnescape("a+b%2Fc"), "a+b/c");
  EXPECT_EQ(QueryUnescape("%g1").error().Text(), R"(invalid URL escape "%g1")");
}

TEST(Form, EncodesSortedAndParsesBack) {
  // Keys come out in sorted order, "a b" before "m" before "z", but the values of one key keep
  // their own order. The empty second value is still written, as "a+b=", so that parsing restores
  // both.
  Values v{{"z", {"1"}}, {"a b", {"x&y", ""}}, {"m", {"é"}}};
  std::string text = EncodeForm(v);
  EXPECT_EQ(text, "a+b=x%26y&a+b=&m=%C3%A9&z=1");
  auto back = ParseQuery(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  EXPECT_EQ(EncodeForm({}), "");
  EXPECT_EQ(FirstValue(v, "a b"), "x&y");
  // A missing key gives the same empty string as a key with an empty value, so FirstValue cannot
  // tell them apart.
  EXPECT_EQ(FirstValue(v, "none"), "");
  EXPECT_FALSE(ParseQuery("a=%zz"));
}

}  // namespace
}  // namespace platform::http
