#include "tq_security/multipart.hpp"

namespace tq_security {
namespace {

constexpr std::size_t kRoomForFieldHeaders = 256;

/// Escaped as browsers do, so that a name cannot end its header.
std::string quoted(std::string_view name) {
  std::string text = "\"";
  for (const char c : name) {
    switch (c) {
      case '"': text += "%22"; break;
      case '\r': text += "%0D"; break;
      case '\n': text += "%0A"; break;
      default: text += c;
    }
  }
  return text + '"';
}

}  // namespace

std::string encode_multipart(std::string_view boundary, std::span<const MultipartField> fields) {
  std::size_t size = 0;
  for (const MultipartField& field : fields) size += field.content.size() + kRoomForFieldHeaders;
  std::string body;
  body.reserve(size);
  for (const MultipartField& field : fields) {
    body.append("--").append(boundary).append("\r\nContent-Disposition: form-data; name=").append(quoted(field.name));
    if (!field.filename.empty()) body.append("; filename=").append(quoted(field.filename));
    if (!field.content_type.empty()) body.append("\r\nContent-Type: ").append(field.content_type);
    body.append("\r\n\r\n").append(field.content).append("\r\n");
  }
  body.append("--").append(boundary).append("--\r\n");
  return body;
}

}  // namespace tq_security
