#include "query.hpp"

#include <algorithm>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_context {
namespace {

namespace ascii = tq_base::ascii;

struct Spoken {
  std::string_view word;
  std::string_view written;
};

constexpr Spoken kPunctuation[] = {{"dot", "."},    {"point", "."}, {"dash", "-"},
                                   {"hyphen", "-"}, {"slash", "/"}, {"underscore", "_"}};
constexpr Spoken kExtensionNames[] = {
    {"rust", "rs"}, {"python", "py"}, {"markdown", "md"}, {"typescript", "ts"}, {"javascript", "js"}};
constexpr std::string_view kKnownExtensions[] = {"rs",   "ts",  "tsx", "js",    "jsx", "mts",  "cts",  "mjs",
                                                 "cjs",  "py",  "pyi", "swift", "go",  "md",   "toml", "json",
                                                 "yaml", "yml", "sql", "sh",    "css", "html", "txt"};

std::optional<std::string> written_form(std::span<const Spoken> table, std::string_view word) {
  for (const Spoken& row : table) {
    if (ascii::equals_ignoring_case(word, row.word)) return std::string(row.written);
  }
  return std::nullopt;
}

std::optional<std::string> normalize_spoken_extension(std::string_view word) {
  const std::string lower = ascii::lowercased(word);
  return std::ranges::contains(kKnownExtensions, lower) ? lower : written_form(kExtensionNames, word);
}

std::string write_out_punctuation(std::string_view spoken) {
  const std::vector<std::string_view> words = tq_base::split_whitespace(spoken);
  const auto is = [&](std::size_t at, std::string_view word) {
    return at < words.size() && ascii::equals_ignoring_case(words[at], word);
  };
  std::string text;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (is(at, "forward") && is(at + 1, "slash")) continue;
    if (const auto mark = written_form(kPunctuation, words[at])) {
      if (*mark != "." || !text.ends_with('.')) text += *mark;
    } else {
      if (!text.empty() && !std::string_view("./-_").contains(text.back())) text += ' ';
      text += words[at];
    }
  }
  return text;
}

/// Leaves the stem in `name`.
std::optional<std::string> cut_extension(std::string& name) {
  std::optional<std::string> extension;
  if (const std::size_t dot = name.find_last_of("./"); dot != name.npos && name[dot] == '.') {
    const std::string_view tail = tq_base::trim(std::string_view(name).substr(dot + 1));
    if (!tail.empty() && !tail.contains(' ')) {
      extension = normalize_spoken_extension(tail).value_or(ascii::lowercased(tail));
      name.resize(dot);
      return extension;
    }
  }
  if (const std::size_t space = name.rfind(' '); space != name.npos) {
    extension = normalize_spoken_extension(name.substr(space + 1));
    if (extension) name.resize(space);
  }
  return extension;
}

}  // namespace

ParsedQuery::ParsedQuery(std::string_view query) {
  query = tq_base::trim(query);
  const std::size_t marker = query.starts_with('@') ? 1 : ascii::starts_with_ignoring_case(query, "at ") ? 3 : 0;
  is_explicit = marker > 0;
  raw = tq_base::trim(query.substr(marker));

  std::string stem = write_out_punctuation(raw);
  extension = cut_extension(stem);
  for (const std::string_view segment : tq_base::split(stem, '/')) {
    const std::vector<std::string> more = split_identifier_tokens(segment);
    is_path |= !tokens.empty() && !more.empty();
    tokens.append_range(more);
  }
  compact = tq_base::join(tokens, "");
  fingerprint = Fingerprint(compact);
}

}  // namespace tq_context
