#include "native_adapter/ffi.hpp"

#include "tq_base/owned.hpp"
#include "tq_base/unicode.hpp"
#include "tq_native/tq_mac.h"

namespace tq_os_bridge::native_adapter {

tq_types::TqResult<std::string> to_c_string(std::string_view text, tq_types::TqError::Kind kind) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return std::string(text);
  return tq_types::fail(kind, "interior NUL byte in native FFI string: nul byte found in provided data at position: " +
                                  std::to_string(nul));
}

std::optional<std::string> take_json_string(char* text) {
  if (!text) return std::nullopt;
  const tq_base::Owned<char, tq_mac_free_string> owned(text);
  return tq_base::to_utf8_lossy(owned.get());
}

}  // namespace tq_os_bridge::native_adapter
