#include "tq_base/ascii.hpp"

namespace tq_base::ascii {

std::string lowercased(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = to_lower(c);
  return copy;
}

std::string uppercased(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) c = to_upper(c);
  return copy;
}

}  // namespace tq_base::ascii
