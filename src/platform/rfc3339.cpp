/*
 * Scans a date-time in one pass and reports the pieces together with the first fault. ScanDateTime
 * moves one Cursor through date, clock, fraction and zone in that order, and each step fills its
 * fields only from what it has read. Whether the numbers form a real date is left to InRange,
 * which callers run separately.
 */
#include "platform/rfc3339.h"

#include <optional>

namespace platform::rfc3339 {

namespace {

// A left-to-right reader over the text being scanned.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}

  bool done() const { return i_ == s_.size(); }
  bool take(char c) {
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  // Exactly n decimal digits.
  std::optional<int> digits(std::size_t n) {
    // The position stays within the text, so this subtraction cannot wrap.
    if (s_.size() - i_ < n) return std::nullopt;
    int v = 0;
    for (std::size_t k = i_; k < i_ + n; ++k) {
      // A character below '0' becomes a huge unsigned value, so the one comparison rejects both
      // sides of the digit range.
      auto d = static_cast<unsigned>(s_[k] - '0');
      if (d > 9) return std::nullopt;
      v = v * 10 + static_cast<int>(d);
    }
    i_ += n;
    return v;
  }
  // One or more digits, as nanoseconds; digits past the ninth are dropped.
  std::optional<std::int32_t> fraction() {
    std::int32_t nanos = 0;
    int count = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      if (count < 9) nanos = nanos * 10 + (s_[i_] - '0');
      ++count;
      ++i_;
    }
    if (count == 0) return std::nullopt;
    // Scales a short fraction up: ".5" reads as 5 with count 1, and eight multiplications give
    // 500000000.
    for (int k = count; k < 9; ++k) nanos *= 10;
    return nanos;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

bool scanDate(Cursor& c, Fields& f) {
  auto y = c.digits(4);
  if (!y || !c.take('-')) return false;
  auto m = c.digits(2);
  if (!m || !c.take('-')) return false;
  auto d = c.digits(2);
  if (!d) return false;
  f.year = *y;
  f.month = *m;
  f.day = *d;
  if (c.take('T')) {
    f.separator = 'T';
  } else if (c.take(' ')) {
    f.separator = ' ';
  } else {
    return false;
  }
  return true;
}

bool scanClock(Cursor& c, Fields& f) {
  auto hh = c.digits(2);
  if (!hh || !c.take(':')) return false;
  auto mm = c.digits(2);
  if (!mm) return false;
  f.hour = *hh;
  f.minute = *mm;
  if (!c.take(':')) return true;
  auto ss = c.digits(2);
  if (!ss) return false;
  f.second = *ss;
  f.hasSeconds = true;
  return true;
}

bool scanZone(Cursor& c, Fields& f) {
  if (c.take('Z')) {
    f.zone = Zone::Z;
    return true;
  }
  int sign = c.take('+') ? 1 : (c.take('-') ? -1 : 0);
  if (sign == 0) return true;  // no zone
  auto hh = c.digits(2);
  f.offsetColon = c.take(':');
  auto mm = c.digits(2);
  if (!hh || !mm || *hh > 23 || *mm > 59) return false;
  f.zone = Zone::Offset;
  // For example "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
  f.offsetSeconds = sign * (*hh * 3600 + *mm * 60);
  return true;
}

}  // namespace

// The month must be tested before DaysInMonth, which uses month - 1 as a table index. Scanned
// numbers have no sign, so the clock needs upper bounds only.
bool InRange(const Fields& f) {
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= DaysInMonth(f.year, f.month) && f.hour <= 23 &&
         f.minute <= 59 && f.second <= 59;
}

Scan ScanDateTime(std::string_view text) {
  Cursor c(text);
  Scan s;
  if (!scanDate(c, s.fields) || !scanClock(c, s.fields)) {
    // A '.' is taken only after seconds, so "10:30.5" in the clock ends as Trailing and not as
    // Fraction.
    s.fault = Fault::Form;
  } else if (s.fields.hasSeconds && c.take('.')) {
    auto nanos = c.fraction();
    if (nanos) s.fields.nanos = *nanos;
    if (!nanos) s.fault = Fault::Fraction;
  }
  if (s.fault == Fault::None && !scanZone(c, s.fields)) s.fault = Fault::Zone;
  if (s.fault == Fault::None && !c.done()) s.fault = Fault::Trailing;
  return s;
}

}  // namespace platform::rfc3339
