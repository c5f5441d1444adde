#include "state/bare_transcript.hpp"

#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

constexpr std::u32string_view kMarks = U".,!?;:";

/// "i", "i'm", "i've" and the like.
bool is_first_person(std::string_view word) { return word == "i" || word.starts_with("i'"); }

}  // namespace

bool is_bare_transcript(std::string_view text) {
  const std::u32string chars = tq_base::decode_utf8(tq_base::trim(text));
  for (std::size_t at = 0; at < chars.size(); ++at) {
    if (kMarks.contains(chars[at]) || (at > 0 && tq_base::is_uppercase(chars[at]))) return false;
  }
  return !chars.empty();
}

std::string punctuate_bare_transcript(std::string_view text) {
  if (!is_bare_transcript(text)) return std::string(text);
  std::string sentence;
  std::string_view rest = tq_base::trim(text);
  for (const std::string_view word : tq_base::split_whitespace(rest)) {
    const bool takes_capital = sentence.empty() || is_first_person(word);
    sentence.append(rest.begin(), word.begin());
    const std::string_view head = word.substr(0, tq_base::first_char(word).size_in_bytes);
    sentence += takes_capital ? tq_base::to_uppercase(head) : std::string(head);
    sentence += word.substr(head.size());
    rest = {word.end(), rest.end()};
  }
  if (tq_base::is_alphanumeric(tq_base::last_char(sentence).value)) sentence += '.';
  return sentence;
}

}  // namespace tq_desktop
