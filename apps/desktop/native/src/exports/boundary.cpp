#include "exports/boundary.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>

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
    // An earlier process may have been killed while the output was lowered. The sound server is not waited for.
    static std::once_flag restored;
    std::call_once(restored, [&runtime] {
      runtime.background.run_within(std::chrono::nanoseconds(0), WhenLate::LetRun,
                                    [&runtime](std::stop_token) { return runtime.audio_ducker.restore_left_over(); });
    });
    return true;
  });
}

void tq_mac_free_string(char* text) { std::free(text); }
