#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text is UTF-8. A "char" in these names is a Unicode scalar value; an ill-formed sequence reads as one U+FFFD.
namespace tq_base {

struct DecodedChar {
  char32_t value;
  std::size_t size_in_bytes;
};

/// `text` must not be empty.
DecodedChar first_char(std::string_view text);
DecodedChar last_char(std::string_view text);

void append_char(std::string& text, char32_t value);
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view chars);

bool is_valid_utf8(std::string_view bytes);
/// Replaces each ill-formed sequence by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

std::size_t count_chars(std::string_view text);
std::size_t count_utf16_units(std::string_view text);
/// The whole text when it is shorter.
std::string_view first_chars(std::string_view text, std::size_t count);
std::string_view last_chars(std::string_view text, std::size_t count);

/// The Unicode properties White_Space, Alphabetic, Uppercase and Lowercase, and the categories N and Cc.
bool is_whitespace(char32_t value);
bool is_alphabetic(char32_t value);
bool is_uppercase(char32_t value);
bool is_lowercase(char32_t value);
bool is_numeric(char32_t value);
bool is_control(char32_t value);
inline bool is_alphanumeric(char32_t value) { return is_alphabetic(value) || is_numeric(value); }

/// Full case mapping, the same in every locale. The length can change.
std::string to_lowercase(std::string_view text);
std::string to_uppercase(std::string_view text);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
inline std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }
inline bool is_blank(std::string_view text) { return trim_start(text).empty(); }

/// The runs of characters between white space; none is empty.
std::vector<std::string_view> split_whitespace(std::string_view text);

/// What a reader takes for one character each: extended grapheme clusters.
std::vector<std::string_view> split_graphemes(std::string_view text);

}  // namespace tq_base
