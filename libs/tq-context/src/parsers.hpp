#pragma once

#include <tree_sitter/api.h>

#include <array>
#include <string_view>

#include "tq_base/owned.hpp"
#include "tq_context/repo_index.hpp"

namespace tq_context {

using SyntaxTree = tq_base::Owned<TSTree, ts_tree_delete>;

/// One parser for each grammar, made on first use.
class LanguageParsers {
 public:
  /// Null when the parser gives no tree.
  ContextResult<SyntaxTree> parse(SourceLanguage language, std::string_view source);

 private:
  ContextResult<TSParser*> parser_for(SourceLanguage language);

  std::array<tq_base::Owned<TSParser, ts_parser_delete>, 4> parsers_;
};

}  // namespace tq_context
