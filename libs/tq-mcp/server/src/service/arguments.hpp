#pragma once

#include <cstdint>
#include <format>
#include <limits>
#include <optional>
#include <string>

#include "tq_base/json_codec.hpp"

namespace tq_mcp {

inline constexpr std::uint64_t kLargestCount = std::numeric_limits<std::uint64_t>::max();

/// Reads a tool's arguments into its record. A fault names the argument, what was given and what was expected.
/// Unknown arguments are skipped; JSON null is an absent optional.
class ArgumentReader {
 public:
  template <class Params>
  static tq_base::Result<Params, std::string> read(const tq_base::Json& arguments) {
    Params params;
    ArgumentReader reader(arguments);
    params.json_fields(reader);
    if (reader.fault_) return std::unexpected(std::move(*reader.fault_));
    return params;
  }

  template <class T>
  void add(std::string_view key, T& field) {
    if (fault_) return;
    const tq_base::Json* given = find(key);
    if (fault_) return;
    if (!given) {
      if constexpr (!is_optional<T>) fault_ = std::format("missing field `{}`", key);
      return;
    }
    if (!given->is_null() || !is_optional<T>) note(key, tq_base::JsonCodec<T>::read(*given, field));
  }

  void add(std::string_view key, std::optional<std::uint64_t>& count);

 private:
  template <class T>
  static constexpr bool is_optional = false;
  template <class T>
  static constexpr bool is_optional<std::optional<T>> = true;

  explicit ArgumentReader(const tq_base::Json& arguments) : arguments_(arguments) {}

  /// Nothing when the argument is missing, or given twice, which is a fault.
  const tq_base::Json* find(std::string_view key);
  void note(std::string_view key, const tq_base::JsonStatus& status);

  const tq_base::Json& arguments_;
  std::optional<std::string> fault_;
};

}  // namespace tq_mcp
