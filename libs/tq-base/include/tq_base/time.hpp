#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq_base {

/// A calendar day.
using Date = std::chrono::sys_days;

/// A moment in UTC, to the nanosecond, in any year that RFC 3339 can write. The default is the Unix epoch.
class Timestamp {
 public:
  Timestamp() = default;
  static Timestamp from_epoch_ms(std::int64_t milliseconds);
  /// Reads RFC 3339 with any offset.
  static std::optional<Timestamp> parse(std::string_view text);

  std::int64_t epoch_ms() const;
  Date utc_date() const;

  /// RFC 3339 ending in "Z", as JSON has it. A fraction has 3, 6 or 9 digits, and is left out when zero.
  std::string to_rfc3339() const;
  /// The same ending in "+00:00", as database columns and the audit hash have it.
  std::string to_rfc3339_with_offset() const;
  /// The moment in the user's time zone, by a `strftime` pattern.
  std::string format_local(const char* pattern) const;

  Timestamp operator+(std::chrono::nanoseconds span) const;
  Timestamp operator-(std::chrono::nanoseconds span) const { return *this + -span; }
  std::chrono::milliseconds operator-(const Timestamp& earlier) const;
  auto operator<=>(const Timestamp&) const = default;

 private:
  std::string without_offset() const;

  std::chrono::sys_seconds seconds_{};
  std::chrono::nanoseconds fraction_{};
};

/// "YYYY-MM-DD".
std::string format_date(Date date);
std::optional<Date> parse_date(std::string_view text);

}  // namespace tq_base
