#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/dictionary.hpp"

namespace tq_pipeline {

std::string build_vocab_hint(std::span<const tq_types::DictionaryEntry> entries, std::size_t max_chars) {
  std::vector<const tq_types::DictionaryEntry*> ranked;
  for (const auto& entry : entries) ranked.push_back(&entry);
  std::ranges::sort(ranked, [](const auto* a, const auto* b) {
    return std::tie(b->frequency, a->term) < std::tie(a->frequency, b->term);
  });

  std::string hint;
  std::size_t chars = 0;
  std::unordered_set<std::string> seen;
  for (const auto* entry : ranked) {
    const std::string_view term = tq_base::trim(entry->term);
    if (term.empty() || !seen.insert(tq_base::ascii::lowercased(term)).second) continue;
    const std::string_view separator = hint.empty() ? "" : ", ";
    chars += separator.size() + tq_base::count_chars(term);
    if (chars > max_chars) break;
    hint.append(separator).append(term);
  }
  return hint;
}

}  // namespace tq_pipeline
