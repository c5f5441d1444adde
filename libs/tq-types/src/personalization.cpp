#include "tq_types/personalization.hpp"

namespace tq_types {
namespace {

std::string value_of(std::string_view token, const SnippetVariables& variables) {
  if (token == "{{date}}") return variables.date;
  if (token == "{{time}}") return variables.time;
  if (token == "{{datetime}}") return variables.datetime;
  if (token == "{{clipboard}}") return variables.clipboard.value_or("");
  if (token == "{{selection}}") return variables.selection.value_or("");
  return std::string(token);
}

}  // namespace

std::string render_snippet_template(std::string_view template_text, const SnippetVariables& variables) {
  std::string rendered;
  std::string_view rest = template_text;
  while (true) {
    const std::size_t opener = rest.find("{{");
    const std::size_t closer = rest.find("}}", opener);
    if (closer == rest.npos) break;
    rendered += rest.substr(0, opener);
    rendered += value_of(rest.substr(opener, closer + 2 - opener), variables);
    rest.remove_prefix(closer + 2);
  }
  rendered += rest;
  return rendered;
}

}  // namespace tq_types
