#include "tokens.hpp"

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {

std::string TokenParts::with_core(std::string_view replacement) const {
  return std::string(leading).append(replacement).append(trailing);
}

TokenParts split_around_core(std::string_view token, std::string_view word_marks) {
  const auto belongs_to_word = [&](char32_t c) {
    return tq_base::is_alphanumeric(c) || (c < 0x80 && word_marks.contains(static_cast<char>(c)));
  };
  std::string_view core = token;
  while (!core.empty() && !belongs_to_word(tq_base::first_char(core).value)) {
    core.remove_prefix(tq_base::first_char(core).size_in_bytes);
  }
  while (!core.empty() && !belongs_to_word(tq_base::last_char(core).value)) {
    core.remove_suffix(tq_base::last_char(core).size_in_bytes);
  }
  return {text_before(token, core), core, text_from(token, core).substr(core.size())};
}

std::string comparison_form(std::string_view token) {
  return tq_base::ascii::lowercased(split_leading_trailing_punct(token).core);
}

std::vector<Token> tokenize(std::string_view text) {
  const std::vector<std::string_view> words = tq_base::split_whitespace(text);
  std::vector<Token> tokens;
  tokens.reserve(words.size());
  for (const std::string_view raw : words) {
    const TokenParts parts = split_punct(raw);
    tokens.push_back({parts, raw, tq_base::ascii::lowercased(parts.core)});
  }
  return tokens;
}

std::size_t first_line_bytes(std::string_view text) {
  constexpr std::u32string_view kLineBreaks = U"\n\v\f\r\x85\u2028\u2029";
  std::size_t bytes = 0;
  while (bytes < text.size()) {
    const auto [c, size] = tq_base::first_char(text.substr(bytes));
    if (kLineBreaks.contains(c)) break;
    bytes += size;
  }
  return bytes;
}

}  // namespace tq_pipeline
