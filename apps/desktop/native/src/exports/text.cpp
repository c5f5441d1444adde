#include <utility>

#include "context/focused_context.hpp"
#include "exports/boundary.hpp"

using namespace tq_native;

char* tq_mac_get_context(size_t max_before, size_t max_after, bool include_selection) {
  return with_runtime<char*>(nullptr, [&](BridgeRuntime& runtime) {
    return allocate_record(read_focused_context(runtime.backend, {max_before, max_after, include_selection}));
  });
}

int32_t tq_mac_inject_text(const char* text, bool allow_clipboard_fallback) {
  return std::to_underlying(
      with_runtime(TextInjectionOutcome::AccessibilityDeniedOrFailed, [&](BridgeRuntime& runtime) {
        return runtime.injector.inject_text(borrowed_text(text), allow_clipboard_fallback);
      }));
}

bool tq_mac_copy_to_clipboard(const char* text) {
  if (!text || *text == '\0') return false;
  return with_runtime(false, [&](BridgeRuntime& runtime) {
    const auto copied = ask_main(*runtime.backend.main_loop, [&runtime, copy = borrowed_text(text)] {
      return runtime.backend.clipboard->set_text(copy);
    });
    return copied.take_within(runtime.limits.main_thread_hop).value_or(false);
  });
}

char* tq_mac_clipboard_text(void) {
  return with_runtime<char*>(nullptr, [](BridgeRuntime& runtime) -> char* {
    // Read here, so that the main thread stays free to answer for a clipboard that this program holds.
    if (runtime.backend.main_loop->is_main_thread()) return nullptr;
    const auto text = runtime.backend.clipboard->plain_text();
    return text ? allocate_c_string(*text) : nullptr;
  });
}
