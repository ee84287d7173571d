/*
 * Formats a duration by splitting off the sign, then choosing the unit from the magnitude; one
 * helper trims the fraction for every unit above nanoseconds.
 */
#include "child/duration_text.h"

#include <fmt/format.h>

namespace qel::child {

namespace {

// Seconds with the fraction's trailing zeros left out ("1.5", "30").
std::string seconds(std::int64_t ns) {
  std::string text = fmt::format("{}.{:09d}", ns / 1'000'000'000, ns % 1'000'000'000);
  while (text.back() == '0') text.pop_back();
  // The point ends the zero trimming, so 30.000000000 becomes 30 and not 3.
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string DurationText(std::chrono::nanoseconds d) {
  std::int64_t ns = d.count();
  if (ns == 0) return "0s";
  std::string sign = ns < 0 ? "-" : "";
  if (ns < 0) ns = -ns;
  if (ns < 1'000) return fmt::format("{}{}ns", sign, ns);
  // Scaling lets the seconds helper print other units: 1,500 ns is passed as 1,500,000,000 and
  // gives 1.5µs.
  if (ns < 1'000'000) return fmt::format("{}{}µs", sign, seconds(ns * 1'000'000));
  if (ns < 1'000'000'000) return fmt::format("{}{}ms", sign, seconds(ns * 1'000));
  constexpr std::int64_t kMinute = 60'000'000'000, kHour = 60 * kMinute;
  if (ns < kMinute) return sign + seconds(ns) + "s";
  if (ns < kHour) return fmt::format("{}{}m{}s", sign, ns / kMinute, seconds(ns % kMinute));
  return fmt::format("{}{}h{}m{}s", sign, ns / kHour, ns % kHour / kMinute, seconds(ns % kMinute));
}

}  // namespace qel::child
