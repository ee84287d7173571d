/*
 * Stores header fields as a small ordered list of names with their values. Each lookup and change
 * first turns the name into its canonical form and then searches the list from the front, so
 * letter case stops mattering for valid names and the order of first appearance is kept.
 */
#include "platform/http/header.h"

#include <algorithm>

namespace platform::http {

namespace {

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  // A name that is not a valid token is kept as it is rather than mangled.
  if (!std::all_of(name.begin(), name.end(), isTokenChar)) return std::string(name);
  std::string out(name);
  // True at the start and right after a "-": "x-request-ID" becomes "X-Request-Id", while "x-1a"
  // becomes "X-1a" because the digit clears it.
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    upper = c == '-';
  }
  return out;
}

// The comparison is exact, so the argument must already be canonical. Names that
// CanonicalHeaderKey leaves unchanged therefore match only in the same letter case.
std::vector<Header::Entry>::iterator Header::find(std::string_view canonical) {
  return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == canonical; });
}

std::vector<Header::Entry>::const_iterator Header::find(std::string_view canonical) const {
  return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == canonical; });
}

void Header::Set(std::string_view name, std::string value) {
  auto key = CanonicalHeaderKey(name);
  if (auto it = find(key); it != entries_.end()) {
    // Shrinks the list to the one new value while the name keeps its place among the entries.
    it->second.assign(1, std::move(value));
  } else {
    entries_.emplace_back(std::move(key), std::vector<std::string>{std::move(value)});
  }
}

void Header::Add(std::string_view name, std::string value) {
  auto key = CanonicalHeaderKey(name);
  if (auto it = find(key); it != entries_.end()) {
    it->second.push_back(std::move(value));
  } else {
    entries_.emplace_back(std::move(key), std::vector<std::string>{std::move(value)});
  }
}

std::string Header::Get(std::string_view name) const {
  auto it = find(CanonicalHeaderKey(name));
  return it == entries_.end() || it->second.empty() ? std::string() : it->second.front();
}

std::vector<std::string> Header::Values(std::string_view name) const {
  auto it = find(CanonicalHeaderKey(name));
  return it == entries_.end() ? std::vector<std::string>{} : it->second;
}

bool Header::Has(std::string_view name) const { return find(CanonicalHeaderKey(name)) != entries_.end(); }

void Header::Del(std::string_view name) {
  // The iterator does not depend on the temporary key, so it remains valid for the erase; an
  // absent name changes nothing.
  if (auto it = find(CanonicalHeaderKey(name)); it != entries_.end()) entries_.erase(it);
}

}  // namespace platform::http
