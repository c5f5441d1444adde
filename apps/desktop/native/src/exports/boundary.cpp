#include "exports/boundary.hpp"

#include <cstdlib>
#include <cstring>

#include "tq_base/unicode.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_native {

std::string borrowed_text(const char* text, std::string_view if_null) {
  return tq_base::to_utf8_lossy(text ? text : if_null);
}

char* allocate_c_string(const std::string& text) { return strdup(text.c_str()); }

char* allocate_reply(const tq_base::Json& reply) {
  const auto text = encode_reply(reply);
  return text ? allocate_c_string(*text) : nullptr;
}

void store_error(char** error, const std::string& message) {
  if (error) *error = allocate_c_string(message);
}

}  // namespace tq_native

using namespace tq_native;

bool tq_mac_init() {
  return with_runtime(false, [](BridgeRuntime& runtime) {
    log_line(tq_base::log::Level::Info, "tq_mac_init ok=1 mainThread={:d} axTrusted={:d}", runtime.is_main_thread(),
             runtime.backend.permissions->is_accessibility_trusted(false));
    return true;
  });
}

void tq_mac_free_string(char* text) { std::free(text); }
