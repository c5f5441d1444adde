#include "tq_test/written_forms.hpp"

#include <algorithm>
#include <iterator>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_test {

std::multiset<std::string> written_forms(std::string_view transcript) {
  std::multiset<std::string> forms;
  for (auto word : tq_base::split_whitespace(transcript)) {
    while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.remove_suffix(1);
    std::string shape;
    for (const char c : word) {
      const char kind = tq_base::ascii::is_letter(c) ? 'a' : tq_base::ascii::is_digit(c) ? '9' : c;
      if (shape.empty() || shape.back() != kind || (kind != 'a' && kind != '9')) shape += kind;
    }
    if (shape != "a" && !shape.empty()) forms.insert(shape);
  }
  return forms;
}

std::multiset<std::string> written_forms_missing(std::string_view reference, std::string_view heard) {
  std::multiset<std::string> missing;
  std::ranges::set_difference(written_forms(reference), written_forms(heard), std::inserter(missing, missing.end()));
  return missing;
}

}  // namespace tq_test
