#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq_mcp {

/// Keeps one connector's configured values out of error texts.
class Redactor {
 public:
  /// Each value is also known trimmed, and as JSON writes it.
  explicit Redactor(const std::vector<std::string_view>& values);

  std::string apply(std::string_view text) const;
  /// Makes foreign text fit for an error: redacted, on one line, scrubbed and short.
  std::string clean(std::string_view text) const;

  /// Longest first, and of equal lengths in byte order.
  const std::vector<std::string>& secrets() const { return secrets_; }

 private:
  void add(std::string_view value);

  std::vector<std::string> secrets_;
};

}  // namespace tq_mcp
