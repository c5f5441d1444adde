#include "tq_base/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "tq_base/ascii.hpp"
#include "tq_base/owned.hpp"

namespace tq_base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const std::uint8_t* units_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

std::int32_t at_most_one_char(std::string_view text) {
  return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), U8_MAX_LENGTH));
}

void for_each_char(std::string_view text, auto visit) {
  while (!text.empty()) {
    const auto [value, size] = first_char(text);
    visit(value, text.substr(0, size));
    text.remove_prefix(size);
  }
}

using CaseMapping = void(const char*, std::uint32_t, icu::StringPiece, icu::ByteSink&, icu::Edits*, UErrorCode&);

std::string map_case(std::string_view text, CaseMapping* map) {
  std::string mapped;
  icu::StringByteSink<std::string> sink(&mapped);
  UErrorCode status = U_ZERO_ERROR;
  map("", 0, icu::StringPiece(text), sink, nullptr, status);
  return U_SUCCESS(status) ? mapped : std::string(text);
}

}  // namespace

DecodedChar first_char(std::string_view text) {
  std::int32_t end = 0;
  UChar32 value = 0;
  U8_NEXT_OR_FFFD(units_of(text), end, at_most_one_char(text), value);
  return {static_cast<char32_t>(value), static_cast<std::size_t>(end)};
}

DecodedChar last_char(std::string_view text) {
  std::int32_t start = at_most_one_char(text);
  const std::string_view tail = text.substr(text.size() - start);
  UChar32 value = 0;
  U8_PREV_OR_FFFD(units_of(tail), 0, start, value);
  return {static_cast<char32_t>(value), tail.size() - start};
}

void append_char(std::string& text, char32_t value) {
  if (value > 0x10FFFF || U_IS_SURROGATE(value)) value = kReplacement;
  char units[U8_MAX_LENGTH];
  std::size_t size = 0;
  U8_APPEND_UNSAFE(units, size, value);
  text.append(units, size);
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string chars;
  chars.reserve(text.size());
  for_each_char(text, [&](char32_t value, std::string_view) { chars += value; });
  return chars;
}

std::string encode_utf8(std::u32string_view chars) {
  std::string text;
  for (const char32_t value : chars) append_char(text, value);
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  if (is_ascii(bytes)) return true;
  bool valid = true;
  for_each_char(bytes,
                [&](char32_t value, std::string_view units) { valid &= value != kReplacement || units == "\uFFFD"; });
  return valid;
}

std::string to_utf8_lossy(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : encode_utf8(decode_utf8(bytes));
}

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for_each_char(text, [&](char32_t, std::string_view) { ++count; });
  return count;
}

std::size_t count_utf16_units(std::string_view text) {
  std::size_t count = 0;
  for_each_char(text, [&](char32_t value, std::string_view) { count += value > 0xFFFF ? 2 : 1; });
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; count > 0 && end < text.size(); --count) end += first_char(text.substr(end)).size_in_bytes;
  return text.substr(0, end);
}

std::string_view last_chars(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  for (; count > 0 && start > 0; --count) start -= last_char(text.substr(0, start)).size_in_bytes;
  return text.substr(start);
}

bool is_whitespace(char32_t value) {
  return value < 0x80 ? value == ' ' || (value >= '\t' && value <= '\r') : u_isUWhiteSpace(value);
}
bool is_alphabetic(char32_t value) { return value < 0x80 ? ascii::is_letter(value) : u_isUAlphabetic(value); }
bool is_uppercase(char32_t value) { return value < 0x80 ? ascii::is_upper(value) : u_isUUppercase(value); }
bool is_lowercase(char32_t value) { return value < 0x80 ? ascii::is_lower(value) : u_isULowercase(value); }
bool is_numeric(char32_t value) {
  return value < 0x80 ? ascii::is_digit(value) : (U_GET_GC_MASK(value) & U_GC_N_MASK) != 0;
}
bool is_control(char32_t value) { return value < 0x20 || (value >= 0x7f && value <= 0x9f); }

std::string to_lowercase(std::string_view text) {
  return is_ascii(text) ? ascii::lowercased(text) : map_case(text, icu::CaseMap::utf8ToLower);
}

std::string to_uppercase(std::string_view text) {
  return is_ascii(text) ? ascii::uppercased(text) : map_case(text, icu::CaseMap::utf8ToUpper);
}

std::string_view trim_start(std::string_view text) {
  while (!text.empty()) {
    const auto [value, size] = first_char(text);
    if (!is_whitespace(value)) break;
    text.remove_prefix(size);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    const auto [value, size] = last_char(text);
    if (!is_whitespace(value)) break;
    text.remove_suffix(size);
  }
  return text;
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> words;
  bool in_word = false;
  for_each_char(text, [&](char32_t value, std::string_view units) {
    const bool continues = std::exchange(in_word, !is_whitespace(value));
    if (!in_word) return;
    if (continues) {
      words.back() = std::string_view(words.back().begin(), units.end());
    } else {
      words.push_back(units);
    }
  });
  return words;
}

std::vector<std::string_view> split_graphemes(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  const Owned<UText, utext_close> source(utext_openUTF8(nullptr, text.data(), text.size(), &status));
  const Owned<UBreakIterator, ubrk_close> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
  ubrk_setUText(breaks.get(), source.get(), &status);
  if (U_FAILURE(status)) return {text};

  std::vector<std::string_view> graphemes;
  for (std::int32_t start = 0, end; (end = ubrk_next(breaks.get())) != UBRK_DONE; start = end) {
    graphemes.push_back(text.substr(start, end - start));
  }
  return graphemes;
}

}  // namespace tq_base
