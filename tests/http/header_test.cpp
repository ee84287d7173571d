/*
 * Checks that header names match whatever their case, are listed in canonical form, and can hold
 * several values.
 */
#include "platform/http/header.h"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

TEST(Header, CaseInsensitiveCanonicalMultiValue) {
  Header h;
  h.Add("x-wbn-requester", "one");
  h.Add("X-WBN-REQUESTER", "two");
  h.Set("content-type", "a");
  h.Set("Content-TYPE", "b");
  EXPECT_EQ(h.Values("X-Wbn-Requester"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(h.Get("x-wbn-requester"), "one");
  EXPECT_EQ(h.Get("content-type"), "b");
  // Four calls leave two entries: Add collects values under one name, Set replaces them.
  ASSERT_EQ(h.Entries().size(), 2u);
  EXPECT_EQ(h.Entries()[0].first, "X-Wbn-Requester");
  EXPECT_EQ(h.Entries()[1].first, "Content-Type");
  h.Del("X-wbn-requester");
  EXPECT_FALSE(h.Has("x-wbn-requester"));
  EXPECT_EQ(h.Get("missing"), "");
  EXPECT_EQ(CanonicalHeaderKey("www-authenticate"), "Www-Authenticate");
  // A space is not allowed in a header name, so the text comes back unchanged.
  EXPECT_EQ(CanonicalHeaderKey("bad header"), "bad header");
}

}  // namespace
}  // namespace platform::http
