#include "symbols.hpp"

#include "tq_base/unicode.hpp"

namespace tq_context {
namespace {

/// What a node hands down to its children.
struct Scope {
  /// Empty for none.
  std::string_view container;
  bool in_function = false;
};

struct Node {
  TSNode syntax;
  std::string_view source;
  std::string_view kind = ts_node_type(syntax);

  bool is(auto... kinds) const { return ((kind == kinds) || ...); }

  TSNode field(std::string_view name) const {
    return ts_node_child_by_field_name(syntax, name.data(), static_cast<std::uint32_t>(name.size()));
  }

  /// Empty when the field is missing.
  std::string_view field_text(std::string_view name) const {
    const TSNode child = field(name);
    if (ts_node_is_null(child)) return {};
    return tq_base::trim(source.substr(0, ts_node_end_byte(child)).substr(ts_node_start_byte(child)));
  }

  std::string_view name() const { return field_text("name"); }
};

struct Verdict {
  std::optional<SymbolKind> declares;
  /// Without one the node's children are not visited.
  std::optional<Scope> inside = Scope{};
};

Verdict function_or_method(Scope scope) {
  return {scope.container.empty() ? SymbolKind::Function : SymbolKind::Method, std::nullopt};
}

Verdict judge_rust(const Node& node, Scope scope) {
  if (node.is("function_item")) return function_or_method(scope);
  if (node.is("function_signature_item")) return {SymbolKind::Method, std::nullopt};
  if (node.is("struct_item")) return {SymbolKind::Struct};
  if (node.is("enum_item")) return {SymbolKind::Enum};
  if (node.is("type_item")) return {SymbolKind::TypeAlias};
  if (node.is("trait_item")) return {SymbolKind::Trait, Scope{node.name()}};
  if (node.is("impl_item")) {
    const std::string_view type = node.field_text("type");
    return {.inside = Scope{tq_base::trim(type.substr(0, type.find('<')))}};
  }
  return {.inside = node.is("declaration_list") ? scope : Scope{}};
}

bool holds_function(const Node& declarator) {
  const TSNode value = declarator.field("value");
  return !ts_node_is_null(value) && Node{value}.is("arrow_function", "function_expression", "generator_function");
}

Verdict judge_typescript(const Node& node, Scope scope) {
  const Scope plain{.in_function = scope.in_function};
  const Scope function_body{.in_function = true};
  const auto members = [&] { return Scope{node.name(), scope.in_function}; };

  if (node.is("function_declaration", "generator_function_declaration", "function_signature")) {
    return {SymbolKind::Function, function_body};
  }
  if (node.is("method_definition", "method_signature", "abstract_method_signature")) {
    return {SymbolKind::Method, function_body};
  }
  if (node.is("class_declaration", "abstract_class_declaration")) return {SymbolKind::Class, members()};
  if (node.is("interface_declaration")) return {SymbolKind::Interface, members()};
  if (node.is("enum_declaration")) return {SymbolKind::Enum, plain};
  if (node.is("type_alias_declaration")) return {SymbolKind::TypeAlias, plain};
  if (node.is("variable_declarator") && !scope.in_function && holds_function(node))
    return {SymbolKind::Function, plain};
  return {.inside = node.is("class_body", "object_type", "interface_body") ? scope : plain};
}

Verdict judge_python(const Node& node, Scope scope) {
  if (node.is("class_definition")) return {SymbolKind::Class, Scope{node.name()}};
  if (node.is("function_definition")) return function_or_method(scope);
  return {.inside = node.is("decorated_definition", "block") ? scope : Scope{}};
}

Verdict judge(SourceLanguage language, const Node& node, Scope scope) {
  if (language == SourceLanguage::Rust) return judge_rust(node, scope);
  if (language == SourceLanguage::Python) return judge_python(node, scope);
  return judge_typescript(node, scope);
}

IndexedSymbol symbol_of(const Node& node, SymbolKind kind, Scope scope, std::string_view path) {
  const TSPoint start = ts_node_start_point(node.syntax);
  IndexedSymbol symbol{
      std::string(node.name()), std::string(path), std::nullopt, start.row + 1, start.column + 1, kind};
  if (kind == SymbolKind::Method && !scope.container.empty()) symbol.container = scope.container;
  return symbol;
}

}  // namespace

std::vector<IndexedSymbol> extract_symbols_from_tree(SourceLanguage language, std::string_view path,
                                                     std::string_view source, TSNode root) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  const tq_base::ScopeExit release([&] { ts_tree_cursor_delete(&cursor); });

  // A stack of our own, since a source file can nest deeper than a thread's stack.
  std::vector<Scope> scopes(1);
  std::vector<IndexedSymbol> symbols;
  while (true) {
    const TSNode syntax = ts_tree_cursor_current_node(&cursor);
    if (ts_node_named_child_count(syntax) > 0) {
      const Node node{syntax, source};
      const auto [declares, inside] = judge(language, node, scopes.back());
      if (declares && !node.name().empty()) symbols.push_back(symbol_of(node, *declares, scopes.back(), path));
      if (inside && ts_tree_cursor_goto_first_child(&cursor)) {
        scopes.push_back(*inside);
        continue;
      }
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) return symbols;
      scopes.pop_back();
    }
  }
}

}  // namespace tq_context
