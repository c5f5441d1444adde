#include "tq_test/written_forms.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_test {
namespace {

/// Letters each with a stop after it, as in "a.m." or "e.g.": an abbreviation that is written without its stops too.
bool is_dotted_abbreviation(std::string_view word) {
  if (word.size() < 3) return false;
  for (std::size_t at = 0; at < word.size(); ++at) {
    const bool fits = at % 2 == 0 ? tq_base::ascii::is_letter(word[at]) : word[at] == '.';
    if (!fits) return false;
  }
  return true;
}

/// The text with each such abbreviation written without its stops.
std::string without_abbreviations_stops(std::string_view text) {
  std::string plain;
  for (std::string_view word : tq_base::split_whitespace(text)) {
    const bool has_comma = word.ends_with(',');
    if (has_comma) word.remove_suffix(1);
    std::string kept(word);
    if (is_dotted_abbreviation(word)) std::erase(kept, '.');
    plain += (plain.empty() ? "" : " ") + kept + (has_comma ? "," : "");
  }
  return plain;
}

/// A run of letters as "a", of digits as "9", the rest as it stands; a sentence's comma or stop after it left off.
std::string shape_of(std::string_view word) {
  while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.remove_suffix(1);
  std::string shape;
  for (const char c : word) {
    const char kind = tq_base::ascii::is_letter(c) ? 'a' : tq_base::ascii::is_digit(c) ? '9' : c;
    if (shape.empty() || shape.back() != kind || (kind != 'a' && kind != '9')) shape += kind;
  }
  return shape;
}

/// Letters joined by hyphens only, as in "Dutt-Burb" or "follow-up": Whisper spells a name that it half heard, or a
/// compound, with the hyphens or without them as its hearing tips, so they are no written form.
bool is_hyphenated_word(std::string_view shape) {
  return shape.size() > 1 && shape.front() == 'a' && shape.back() == 'a' &&
         shape.find_first_not_of("a-") == std::string_view::npos;
}

bool is_form(std::string_view shape) { return shape != "a" && !shape.empty() && !is_hyphenated_word(shape); }

bool is_mark(char c) { return !tq_base::ascii::is_letter(c) && !tq_base::ascii::is_digit(c); }

/// The shapes of each part of the text's words that begins and ends at a word's ends or beside a mark, such as
/// "example.com" in "nora@example.com": a form written inside a longer one is written.
std::set<std::string> shapes_of_parts(std::string_view text) {
  std::set<std::string> shapes;
  for (const std::string_view word : tq_base::split_whitespace(text)) {
    const auto is_boundary = [&](std::size_t at) {
      return at == 0 || at == word.size() || is_mark(word[at - 1]) || is_mark(word[at]);
    };
    for (std::size_t from = 0; from < word.size(); ++from) {
      if (!is_boundary(from)) continue;
      for (std::size_t to = from + 1; to <= word.size(); ++to) {
        if (is_boundary(to)) shapes.insert(shape_of(word.substr(from, to - from)));
      }
    }
  }
  return shapes;
}

/// The shapes of each run of two or three neighbouring words written without the spaces between them.
std::set<std::string> joined_shapes(const std::vector<std::string_view>& words,
                                    std::size_t around = std::string::npos) {
  std::set<std::string> shapes;
  for (std::size_t first = 0; first < words.size(); ++first) {
    std::string joined(words[first]);
    for (std::size_t last = first + 1; last < std::min(words.size(), first + 3); ++last) {
      joined += words[last];
      if (around == std::string::npos || (first <= around && around <= last)) shapes.insert(shape_of(joined));
    }
  }
  return shapes;
}

}  // namespace

std::multiset<std::string> written_forms(std::string_view transcript) {
  std::multiset<std::string> forms;
  for (const auto word : tq_base::split_whitespace(transcript)) {
    if (std::string shape = shape_of(word); is_form(shape)) forms.insert(std::move(shape));
  }
  return forms;
}

std::multiset<std::string> written_forms_missing(std::string_view reference_text, std::string_view heard_text) {
  const std::string reference = without_abbreviations_stops(reference_text);
  const std::string heard = without_abbreviations_stops(heard_text);
  std::multiset<std::string> missing;
  const auto heard_forms = written_forms(heard);
  std::ranges::set_difference(written_forms(reference), heard_forms, std::inserter(missing, missing.end()));
  const auto reference_words = tq_base::split_whitespace(reference);
  const auto heard_joined = joined_shapes(tq_base::split_whitespace(heard));
  const auto heard_parts = shapes_of_parts(heard);
  std::erase_if(missing, [&](const std::string& form) {
    if (heard_joined.contains(form) || heard_parts.contains(form)) return true;
    for (std::size_t index = 0; index < reference_words.size(); ++index) {
      if (shape_of(reference_words[index]) != form) continue;
      for (const auto& joined : joined_shapes(reference_words, index))
        if (heard_forms.contains(joined)) return true;
    }
    return false;
  });
  return missing;
}

}  // namespace tq_test
