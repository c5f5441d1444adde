#include "service/arguments.hpp"

#include <cmath>

namespace tq_mcp {

using tq_base::Json;

void ArgumentReader::add(std::string_view key, std::optional<std::uint64_t>& count) {
  if (fault_) return;
  const Json* given = find(key);
  if (fault_ || !given || given->is_null()) return;
  if (const auto number = given->as_u64()) {
    count = *number;
    return;
  }
  const std::string expected = std::format("an integer from 0 to {}", kLargestCount);
  // A whole number is of the right kind, only too small or too large; 2.5 is of another kind.
  const std::optional<double> number = given->as_f64();
  const bool is_whole = given->is_integer() || (number && std::isfinite(*number) && std::trunc(*number) == *number);
  note(key, is_whole ? tq_base::json_fault::invalid_value(*given, expected)
                     : tq_base::json_fault::invalid_type(*given, expected));
}

const Json* ArgumentReader::find(std::string_view key) {
  for (const tq_base::JsonMember& member : arguments_.members()) {
    if (member.key == key && member.repeated) {
      fault_ = std::format("duplicate field `{}`", key);
      return nullptr;
    }
  }
  return arguments_.find(key);
}

void ArgumentReader::note(std::string_view key, const tq_base::JsonStatus& status) {
  if (!status) fault_ = std::format("{}: {}", key, status.error().message);
}

}  // namespace tq_mcp
