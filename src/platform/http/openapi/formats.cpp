/*
 * Checks text against named string formats, kept as a map from name to check function. Default
 * builds one shared set, whose date and time checks read fixed-width numbers through digits and
 * combine them into the date-time check.
 */
#include "platform/http/openapi/formats.h"

namespace platform::http::openapi {

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
  // Bounds are checked here, so callers may pass a position at or past the end.
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

bool isDate(std::string_view s) {
  int y, m, d;
  return s.size() == 10 && digits(s, 0, 4, y) && s[4] == '-' && digits(s, 5, 2, m) && s[7] == '-' &&
         digits(s, 8, 2, d) && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// "HH:MM[:SS[.fraction]]" followed by an optional zone ("Z", "+hh:mm", "+hhmm").
bool isTimeWithZone(std::string_view s) {
  int h, m, sec, zh, zm;
  // The size test precedes s[2], so short text fails without being indexed out of range.
  if (!digits(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !digits(s, 3, 2, m) || h > 23 || m > 59) {
    return false;
  }
  std::size_t i = 5;
  if (i < s.size() && s[i] == ':') {
    // Second 60 is let through, as in a leap second.
    if (!digits(s, i + 1, 2, sec) || sec > 60) return false;
    // Skips the colon and two digits: from 5 to 8, where a fraction or zone may begin.
    i += 3;
    if (i < s.size() && s[i] == '.') {
      std::size_t start = ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == start) return false;
    }
  }
  std::string_view zone = s.substr(i);
  if (zone.empty() || zone == "Z" || zone == "z") return true;
  if (zone[0] != '+' && zone[0] != '-') return false;
  if (zone.size() == 6) return digits(zone, 1, 2, zh) && zone[3] == ':' && digits(zone, 4, 2, zm);
  return zone.size() == 5 && digits(zone, 1, 2, zh) && digits(zone, 3, 2, zm);
}

bool isUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Dashes split the 36 characters into groups of 8, 4, 4, 4 and 12.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    char c = s[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (dash ? c != '-' : !hex) return false;
  }
  return true;
}

}  // namespace

bool IsDateTime(std::string_view text) {
  // The shortest form is 16 characters: 10 of date, a separator and "HH:MM".
  if (text.size() < 16 || !isDate(text.substr(0, 10))) return false;
  char sep = text[10];
  if (sep != 'T' && sep != 't' && sep != ' ') return false;
  return isTimeWithZone(text.substr(11));
}

// Adding a name again replaces its check.
void Formats::Add(std::string name, Check check) { checks_.insert_or_assign(std::move(name), std::move(check)); }

bool Formats::Contains(std::string_view name) const { return checks_.find(name) != checks_.end(); }

bool Formats::Validates(std::string_view name, std::string_view text) const {
  auto it = checks_.find(name);
  // An unregistered name accepts any text; use Contains to tell the cases apart.
  return it == checks_.end() || it->second(text);
}

const Formats& Formats::Default() {
  static const Formats formats = [] {
    Formats f;
    f.Add("date-time", IsDateTime);
    f.Add("date", isDate);
    f.Add("uuid", isUuid);
    return f;
  }();
  return formats;
}

}  // namespace platform::http::openapi
