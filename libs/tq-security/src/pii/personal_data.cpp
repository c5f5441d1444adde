#include <ranges>

#include "pii/scanners.hpp"

namespace tq_security::pii {
namespace {

namespace ascii = tq_base::ascii;
using Kind = tq_types::SensitivePatternKind;

constexpr ByteSet kDigits("0123456789");

/// The Luhn check of a number that grows on the right, where each new digit flips which digits are doubled.
class LuhnSum {
 public:
  void push(int digit) {
    const int doubled = digit > 4 ? 2 * digit - 9 : 2 * digit;
    flipped_ = std::exchange(sum_, flipped_ + digit) + doubled;
  }
  /// All zeros pass the check, but are no card.
  bool is_card() const { return sum_ != 0 && sum_ % 10 == 0; }

 private:
  int sum_ = 0;
  int flipped_ = 0;
};

/// The longest reading of 13 to 19 digits that is a card.
std::size_t card_end(std::string_view text, std::size_t at) {
  LuhnSum luhn;
  std::size_t end = 0;
  for (int digits = 1; digits <= 19 && ascii::is_digit(byte_at(text, at)); ++digits) {
    luhn.push(text[at++] - '0');
    const char next = byte_at(text, at);
    if (digits >= 13 && !ascii::is_alphanumeric(next) && luhn.is_card()) end = at;
    if (next == ' ' || next == '-') ++at;
  }
  return end;
}

std::size_t social_security_end(std::string_view text, std::size_t at) {
  constexpr std::string_view kShape = "000-00-0000";
  const auto shape_of = [](char c) { return ascii::is_digit(c) ? '0' : c; };
  if (!std::ranges::equal(text.substr(at, kShape.size()), kShape, {}, shape_of)) return 0;
  const std::size_t end = at + kShape.size();
  const char before = byte_at(text, at - 1);
  const char after = byte_at(text, end);
  const bool has_fraction = after == '.' && ascii::is_digit(byte_at(text, end + 1));
  return before == '-' || before == '.' || ascii::is_alphanumeric(after) || after == '-' || has_fraction ? 0 : end;
}

bool is_domain_byte(char c) { return ascii::is_alphanumeric(c) || c == '-' || c == '.'; }
bool is_local_byte(char c) { return is_domain_byte(c) || c == '%' || c == '+' || c == '_'; }

bool is_local_part(std::string_view local) {
  return !local.empty() && !local.starts_with('.') && !local.ends_with('.') && !local.contains("..");
}

bool is_domain(std::string_view domain) {
  const std::size_t last_dot = domain.rfind('.');
  if (last_dot == domain.npos) return false;
  const std::string_view top_level = domain.substr(last_dot + 1);
  const auto is_label = [](auto label) { return !label.empty() && label.front() != '-' && label.back() != '-'; };
  return top_level.size() >= 2 && std::ranges::all_of(top_level, ascii::is_letter<char>) &&
         std::ranges::all_of(std::views::split(domain, '.'), is_label);
}

}  // namespace

void find_card_numbers(std::string_view text, Candidates& found) {
  find_at_word_starts(text, Kind::CreditCardNumber, kDigits, card_end, found);
}

void find_social_security_numbers(std::string_view text, Candidates& found) {
  find_at_word_starts(text, Kind::SocialSecurityNumber, kDigits, social_security_end, found);
}

void find_email_addresses(std::string_view text, Candidates& found) {
  // Neither run crosses another at sign, so no byte is read more than a few times.
  for (std::size_t sign = text.find('@'); sign != text.npos; sign = text.find('@', sign + 1)) {
    std::size_t start = sign;
    while (is_local_byte(byte_at(text, start - 1))) --start;
    std::size_t end = end_of_run(text, sign + 1, is_domain_byte);
    while (text[end - 1] == '.') --end;
    if (byte_at(text, start - 1) == '@' || byte_at(text, end) == '@') continue;
    if (is_local_part(text.substr(start, sign - start)) && is_domain(text.substr(sign + 1, end - sign - 1))) {
      found.push_back({Kind::EmailAddress, start, end});
    }
  }
}

}  // namespace tq_security::pii
