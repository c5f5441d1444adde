#include "tq_base/time.hpp"

#include <array>
#include <ctime>

#include "tq_base/ascii.hpp"

namespace tq_base {
namespace {

using namespace std::chrono;

/// Reads a text from the left. After the first mismatch `ok` stays false.
struct Scanner {
  std::string_view rest;
  bool ok = true;

  bool skip_any_of(std::string_view choices) {
    if (rest.empty() || !choices.contains(rest.front())) return false;
    rest.remove_prefix(1);
    return true;
  }
  void expect_any_of(std::string_view choices) { ok &= skip_any_of(choices); }
  bool at_digit() const { return !rest.empty() && ascii::is_digit(rest.front()); }

  int number(int digits, int largest) {
    int value = 0;
    for (; digits > 0 && at_digit(); --digits, rest.remove_prefix(1)) value = value * 10 + (rest.front() - '0');
    ok &= digits == 0 && value <= largest;
    return value;
  }

  Date date() {
    const year y(number(4, 9999));
    expect_any_of("-");
    const month m(number(2, 12));
    expect_any_of("-");
    const year_month_day day = y / m / number(2, 31);
    ok &= day.ok();
    return ok ? Date(day) : Date();
  }

  minutes hours_and_minutes() {
    const hours whole(number(2, 23));
    expect_any_of(":");
    return whole + minutes(number(2, 59));
  }

  nanoseconds fraction() {
    if (!skip_any_of(".")) return {};
    ok &= at_digit();
    std::int64_t value = 0;
    for (std::int64_t weight = 100'000'000; at_digit(); weight /= 10) value += number(1, 9) * weight;
    return nanoseconds(value);
  }

  minutes offset() {
    if (skip_any_of("Zz")) return {};
    if (skip_any_of("-")) return -hours_and_minutes();
    expect_any_of("+");
    return hours_and_minutes();
  }

  bool matched_all() const { return ok && rest.empty(); }
};

void append_digits(std::string& text, std::int64_t value, std::size_t width) {
  text.append(width, '0');
  for (auto digit = text.rbegin(); width > 0; --width, value /= 10) *digit++ = static_cast<char>('0' + value % 10);
}

}  // namespace

Timestamp Timestamp::from_epoch_ms(std::int64_t count) {
  const sys_time<milliseconds> moment{milliseconds(count)};
  Timestamp time;
  time.seconds_ = floor<seconds>(moment);
  time.fraction_ = moment - time.seconds_;
  return time;
}

std::optional<Timestamp> Timestamp::parse(std::string_view text) {
  Scanner scanner{text};
  Timestamp time;
  time.seconds_ = scanner.date();
  scanner.expect_any_of("Tt ");
  time.seconds_ += scanner.hours_and_minutes();
  scanner.expect_any_of(":");
  time.seconds_ += seconds(scanner.number(2, 60));
  time.fraction_ = scanner.fraction();
  time.seconds_ -= scanner.offset();
  // An offset can push the moment into a year that could not be written back.
  const bool writable = time.seconds_ >= Date(0y / 1 / 1) && time.seconds_ < Date(10000y / 1 / 1);
  if (!scanner.matched_all() || !writable) return std::nullopt;
  return time;
}

std::int64_t Timestamp::epoch_ms() const {
  return (seconds_.time_since_epoch() + floor<milliseconds>(fraction_)).count();
}

Date Timestamp::utc_date() const { return floor<days>(seconds_); }

std::string Timestamp::without_offset() const {
  const hh_mm_ss clock(seconds_ - utc_date());
  std::string text = format_date(utc_date());
  append_digits(text += 'T', clock.hours().count(), 2);
  append_digits(text += ':', clock.minutes().count(), 2);
  append_digits(text += ':', clock.seconds().count(), 2);
  if (std::int64_t fraction = fraction_.count(); fraction != 0) {
    std::size_t width = 9;
    for (; fraction % 1000 == 0; width -= 3) fraction /= 1000;
    append_digits(text += '.', fraction, width);
  }
  return text;
}

std::string Timestamp::to_rfc3339() const { return without_offset() + "Z"; }

std::string Timestamp::to_rfc3339_with_offset() const { return without_offset() + "+00:00"; }

std::string Timestamp::format_local(const char* pattern) const {
  const std::time_t moment = seconds_.time_since_epoch().count();
  std::tm local{};
  localtime_r(&moment, &local);
  std::array<char, 128> text{};
  return {text.data(), std::strftime(text.data(), text.size(), pattern, &local)};
}

Timestamp Timestamp::operator+(nanoseconds span) const {
  const nanoseconds total = fraction_ + span;
  Timestamp later;
  later.seconds_ = seconds_ + floor<seconds>(total);
  later.fraction_ = total - floor<seconds>(total);
  return later;
}

milliseconds Timestamp::operator-(const Timestamp& earlier) const {
  return seconds_ - earlier.seconds_ + floor<milliseconds>(fraction_ - earlier.fraction_);
}

std::string format_date(Date date) {
  const year_month_day day(date);
  std::string text;
  append_digits(text, static_cast<int>(day.year()), 4);
  append_digits(text += '-', static_cast<unsigned>(day.month()), 2);
  append_digits(text += '-', static_cast<unsigned>(day.day()), 2);
  return text;
}

std::optional<Date> parse_date(std::string_view text) {
  Scanner scanner{text};
  const Date date = scanner.date();
  return scanner.matched_all() ? std::optional(date) : std::nullopt;
}

}  // namespace tq_base
