#include "tq_test/seam_faults.hpp"

#include <algorithm>
#include <format>
#include <iterator>
#include <ranges>
#include <regex>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_test {

std::vector<std::string> plain_words(std::string_view text) {
  std::string plain;
  for (const char c : text)
    plain += tq_base::ascii::is_alphanumeric(c) || c == '\'' ? tq_base::ascii::to_lower(c) : ' ';
  std::vector<std::string> words;
  for (const auto word : tq_base::split_whitespace(plain)) words.emplace_back(word);
  return words;
}

namespace {

/// Two words that the script puts side by side, with what stands between them: a pause inside the sentence, or a
/// sentence's end. A pause inside a word leaves the word alone, with nothing after it.
struct Seam {
  std::string before, after;
  bool ends_a_sentence = false;
};

std::vector<Seam> seams(std::string_view script) {
  std::vector<Seam> found;
  const std::regex pause(R"(\{[0-9.]+\})");
  const auto tokens = tq_base::split_whitespace(script);
  for (std::size_t index = 0; index + 1 < tokens.size(); ++index) {
    const std::string token(tokens[index]);
    if (std::regex_search(token, pause) && !std::regex_match(token, pause)) {
      found.push_back({.before = plain_words(std::regex_replace(token, pause, "")).front()});
    } else if (std::regex_match(token, pause) && index > 0) {
      found.push_back({.before = plain_words(tokens[index - 1]).back(),
                       .after = plain_words(tokens[index + 1]).front(),
                       .ends_a_sentence = std::string_view(".?!").contains(tokens[index - 1].back())});
    }
  }
  return found;
}

std::string lowered(std::string_view text) {
  std::string lower;
  for (const char c : text) lower += tq_base::ascii::to_lower(c);
  return lower;
}

}  // namespace

std::set<std::string> seam_faults(std::string_view script, std::string_view said, std::string_view heard) {
  std::set<std::string> faults;
  const auto words = plain_words(heard);
  const std::string lower = lowered(heard), said_lower = lowered(said);
  const std::regex sentence_end(R"(([a-z0-9']+)[^a-z0-9'\s]*[.?!…]+\S*\s+([a-z0-9']+))");
  for (auto end = std::sregex_iterator(lower.begin(), lower.end(), sentence_end); end != std::sregex_iterator();
       ++end) {
    const std::regex in_said(std::format(R"(\b{}\b([^a-z0-9']*)\b{}\b)", (*end)[1].str(), (*end)[2].str()));
    std::smatch found;
    if (std::regex_search(said_lower, found, in_said) && found[1].str().find_first_of(".?!") == std::string::npos)
      faults.insert(std::format("{} ends a sentence before {}", (*end)[1].str(), (*end)[2].str()));
  }
  for (const auto& seam : seams(script)) {
    if (seam.after.empty()) {
      if (std::ranges::count(words, seam.before) != 1) faults.insert(std::format("{} split or lost", seam.before));
      continue;
    }
    const std::regex pair(std::format(R"(\b{}\b([^a-z0-9']*)\b{}\b)", seam.before, seam.after));
    std::smatch found;
    if (!std::regex_search(lower, found, pair)) {
      // A sentence's end heard otherwise is a matter for the word errors.
      if (!seam.ends_a_sentence) faults.insert(std::format("\"{} {}\" parted or lost", seam.before, seam.after));
      continue;
    }
    const bool ended = found[1].str().find_first_of(".?!") != std::string::npos;
    if (ended != seam.ends_a_sentence) {
      faults.insert(
          std::format("{} {} {}", seam.before, ended ? "ends a sentence before" : "runs on into", seam.after));
    }
    for (const auto& word : {seam.before, seam.after}) {
      if (std::ranges::contains(words | std::views::adjacent<2>, std::tuple{word, word}))
        faults.insert(std::format("{} doubled", word));
    }
  }
  return faults;
}

std::set<std::string> seam_faults_beyond(std::string_view script, std::string_view said, std::string_view heard,
                                         std::string_view reference) {
  std::set<std::string> beyond;
  std::ranges::set_difference(seam_faults(script, said, heard), seam_faults(script, said, reference),
                              std::inserter(beyond, beyond.end()));
  return beyond;
}

}  // namespace tq_test
