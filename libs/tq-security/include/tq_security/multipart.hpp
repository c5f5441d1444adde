#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tq_security {

struct MultipartField {
  std::string_view name;
  std::string_view content;
  /// These two are left out when empty.
  std::string_view filename;
  std::string_view content_type;
};

/// The body for the Content-Type "multipart/form-data; boundary=…". No content may hold the boundary.
std::string encode_multipart(std::string_view boundary, std::span<const MultipartField> fields);

}  // namespace tq_security
