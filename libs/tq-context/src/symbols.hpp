#pragma once

#include <string_view>
#include <vector>

#include "parsers.hpp"

namespace tq_context {

/// The declarations of a parsed file, in its order.
std::vector<IndexedSymbol> extract_symbols_from_tree(SourceLanguage language, std::string_view path,
                                                     std::string_view source, TSNode root);

}  // namespace tq_context
