#include <optional>

#include "punctuation.hpp"
#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/developer.hpp"

namespace tq_pipeline {
namespace {

namespace ascii = tq_base::ascii;
using Tokens = std::span<const Token>;

enum class IdentifierCase { Camel, Snake, Pascal, ScreamingSnake, Kebab };

struct CasingCommand {
  WordList words;
  IdentifierCase style;
};

constexpr CasingCommand kCasingCommands[] = {
    {{"camel", "case"}, IdentifierCase::Camel},
    {{"snake", "case"}, IdentifierCase::Snake},
    {{"pascal", "case"}, IdentifierCase::Pascal},
    {{"kebab", "case"}, IdentifierCase::Kebab},
    {{"constant", "case"}, IdentifierCase::ScreamingSnake},
    {{"screaming", "snake", "case"}, IdentifierCase::ScreamingSnake},
    {{"screaming", "snake"}, IdentifierCase::ScreamingSnake},
};

constexpr std::size_t kMaxIdentifierWords = 6;
constexpr WordList kIdentifierStopWords = {"equal",  "would",   "could",   "equals",   "please",
                                           "should", "because", "however", "therefore"};
constexpr std::initializer_list<WordList> kStopPairs = {
    {"in", "the"},   {"on", "the"},   {"at", "the"},   {"to", "the"},    {"for", "the"}, {"from", "the"},
    {"with", "the"}, {"and", "then"}, {"end", "case"}, {"stop", "case"}, {"that", "is"}, {"which", "is"}};
constexpr WordList kPrepositions = {"in", "on", "at", "to", "of", "for", "from", "with"};

constexpr WordList kDevAcronyms = {"API", "AST", "CLI", "gRPC", "HTTP", "HTTPS", "JSON", "OAuth", "SDK",
                                   "SQL", "URL", "MCP", "LLM",  "STT",  "VAD",   "AGC",  "FFIs",  "FFI"};

/// What the next tokens of a text are written as.
struct Written {
  std::string text;
  std::size_t tokens = 1;
  bool joins_previous = false;
};

bool starts_with_words(Tokens tokens, WordList words) {
  return tokens.size() >= words.size() && std::ranges::equal(tokens.first(words.size()), words, {}, &Token::lower_core);
}

bool begins_reference_or_flag(std::string_view raw) {
  return raw.starts_with('@') || is_one_of(ascii::lowercased(raw), {"double", "dash"});
}

bool ends_identifier(Tokens rest) {
  const Token& token = rest.front();
  if (token.core.empty() || !token.leading.empty() || is_one_of(token.lower_core, kIdentifierStopWords)) return true;
  if (rest.size() > 1 && is_one_of(token.lower_core, kPrepositions) && begins_reference_or_flag(rest[1].raw)) {
    return true;
  }
  return std::ranges::any_of(kStopPairs, [&](WordList pair) { return starts_with_words(rest, pair); });
}

Tokens identifier_words(Tokens tokens) {
  std::size_t count = 0;
  while (count < std::min(tokens.size(), kMaxIdentifierWords) && !ends_identifier(tokens.subspan(count))) {
    if (!tokens[count++].trailing.empty()) break;
  }
  return tokens.first(count);
}

std::string build_identifier(Tokens tokens, IdentifierCase style) {
  using enum IdentifierCase;
  std::vector<std::string> words;
  for (const Token& token : tokens) {
    const bool capitalize = style == Pascal || (style == Camel && !words.empty());
    words.push_back(capitalize ? capitalize_first(token.lower_core) : token.lower_core);
  }
  if (style == ScreamingSnake) return ascii::uppercased(tq_base::join(words, "_"));
  return tq_base::join(words, style == Snake ? "_" : style == Kebab ? "-" : "");
}

std::optional<Written> write_casing_command(Tokens tokens) {
  for (const auto& [command, style] : kCasingCommands) {
    if (!starts_with_words(tokens, command)) continue;
    const Tokens words = identifier_words(tokens.subspan(command.size()));
    if (words.empty()) break;
    return Written{build_identifier(words, style).append(words.back().trailing), command.size() + words.size()};
  }
  return std::nullopt;
}

std::optional<Written> write_flag(Tokens tokens) {
  const bool two_dashes = starts_with_words(tokens, {"dash", "dash"}) || starts_with_words(tokens, {"double", "dash"});
  if (two_dashes && tokens.size() > 2 && tokens[2].leading.empty()) {
    return Written{"--" + tokens[2].with_core(tokens[2].lower_core), 3};
  }
  if (tokens.size() > 1 && ascii::equals_ignoring_case(tokens[0].raw, "dash")) {
    const Token& letter = tokens[1];
    if (letter.leading.empty() && letter.core.size() == 1 && ascii::is_letter(letter.core.front())) {
      return Written{"-" + std::string(letter.raw), 2};
    }
  }
  return std::nullopt;
}

std::optional<Written> write_operator(Tokens tokens, bool has_previous) {
  if (!tokens.front().leading.empty()) return std::nullopt;
  const auto two_words_as = [&](std::string symbol) { return Written{symbol.append(tokens[1].trailing), 2}; };
  if (starts_with_words(tokens, {"fat", "arrow"})) return two_words_as("=>");
  if (starts_with_words(tokens, {"thin", "arrow"})) return two_words_as("->");
  if (!starts_with_words(tokens, {"double", "colon"})) return std::nullopt;
  if (has_previous && tokens.size() > 2) return Written{"::" + std::string(tokens[2].raw), 3, true};
  return two_words_as("::");
}

Written write_word(const Token& token) {
  const std::string_view raw = token.raw;
  const bool is_code = raw.starts_with('@') || raw.contains('/') || raw.contains("::") || raw.contains('_');
  for (const std::string_view acronym : kDevAcronyms) {
    if (!is_code && ascii::equals_ignoring_case(token.core, acronym)) return {token.with_core(acronym)};
  }
  return {std::string(raw)};
}

Written write_start(Tokens tokens, bool has_previous) {
  if (auto identifier = write_casing_command(tokens)) return std::move(*identifier);
  if (auto flag = write_flag(tokens)) return std::move(*flag);
  if (auto symbol = write_operator(tokens, has_previous)) return std::move(*symbol);
  return write_word(tokens.front());
}

}  // namespace

DeveloperText normalize_dev_identifiers(std::string_view text, std::span<const std::string> reference_names) {
  if (tq_base::is_blank(text)) return {std::string(text)};

  DeveloperText resolved = resolve_at_file_references(text, reference_names);
  const std::vector<Token> tokens = tokenize(resolved.text);
  std::string normalized;
  for (Tokens rest = tokens; !rest.empty();) {
    const Written written = write_start(rest, !normalized.empty());
    if (!normalized.empty() && !written.joins_previous) normalized += ' ';
    normalized += written.text;
    rest = rest.subspan(written.tokens);
  }
  return {std::move(normalized), std::move(resolved.references)};
}

}  // namespace tq_pipeline
