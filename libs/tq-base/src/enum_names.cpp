#include "tq_base/enum_names.hpp"

#include "tq_base/ascii.hpp"

namespace tq_base {

std::string snake_to_upper_camel(std::string_view name) {
  std::string camel;
  bool starts_word = true;
  for (const char c : name) {
    if (c != '_') camel += starts_word ? ascii::to_upper(c) : c;
    starts_word = c == '_';
  }
  return camel;
}

}  // namespace tq_base
