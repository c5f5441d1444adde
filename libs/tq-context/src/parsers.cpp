#include "parsers.hpp"

#include <algorithm>
#include <utility>

extern "C" {
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_python();

unsigned unchecked_python_scanner_serialize(void* scanner, char* buffer);

/// Some 500 levels of indentation make the grammar write one byte more than the parser has room for, which aborts the
/// process. This drops the level that doesn't fit.
unsigned tree_sitter_python_external_scanner_serialize(void* scanner, char* buffer) {
  constexpr unsigned kRoom = 1024;
  constexpr unsigned kBytesPerLevel = 2;
  char state[kRoom + kBytesPerLevel];
  unsigned size = unchecked_python_scanner_serialize(scanner, state);
  if (size > kRoom) size -= kBytesPerLevel;
  std::copy_n(state, size, buffer);
  return size;
}
}

namespace tq_context {
namespace {

struct Grammar {
  std::string_view name;
  const TSLanguage* (*load)();
};

/// In the order of `SourceLanguage`.
constexpr Grammar kGrammars[] = {{"rust", tree_sitter_rust},
                                 {"typescript", tree_sitter_typescript},
                                 {"tsx", tree_sitter_tsx},
                                 {"python", tree_sitter_python}};

}  // namespace

ContextResult<TSParser*> LanguageParsers::parser_for(SourceLanguage language) {
  auto& parser = parsers_[std::to_underlying(language)];
  if (parser) return parser.get();

  const auto& [name, load] = kGrammars[std::to_underlying(language)];
  parser.reset(ts_parser_new());
  if (ts_parser_set_language(parser.get(), load())) return parser.get();
  parser.reset();
  const std::string version = std::to_string(ts_language_abi_version(load()));
  return std::unexpected(ContextError{ContextError::Parse,
                                      std::string(name) + " grammar error: incompatible language version " + version});
}

ContextResult<SyntaxTree> LanguageParsers::parse(SourceLanguage language, std::string_view source) {
  TQ_TRY(TSParser* const parser, parser_for(language));
  return SyntaxTree(ts_parser_parse_string(parser, nullptr, source.data(), static_cast<std::uint32_t>(source.size())));
}

}  // namespace tq_context
