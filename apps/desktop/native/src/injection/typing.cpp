#include "injection/typing.hpp"

#include <variant>
#include <vector>

#include "tq_base/clock.hpp"
#include "tq_base/overloaded.hpp"
#include "tq_base/unicode.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_native {
namespace {

constexpr std::size_t kMaxUtf16UnitsPerSegment = 16;
constexpr std::chrono::milliseconds kPauseAfterSegment{2};

/// A run of text, or Return or Tab.
using UnicodeKeySegment = std::variant<std::string, tq_platform::KeyCode>;

void append_to_run(std::vector<UnicodeKeySegment>& segments, char32_t value) {
  const std::size_t units = value > 0xffff ? 2 : 1;
  const auto* run = segments.empty() ? nullptr : std::get_if<std::string>(&segments.back());
  if (!run || tq_base::count_utf16_units(*run) + units > kMaxUtf16UnitsPerSegment) segments.emplace_back(std::string());
  tq_base::append_char(std::get<std::string>(segments.back()), value);
}

std::vector<UnicodeKeySegment> segment_text_for_unicode_typing(std::string_view text) {
  std::vector<UnicodeKeySegment> segments;
  for (const char32_t value : tq_base::decode_utf8(text)) {
    switch (value) {
      case U'\r': break;
      case U'\n': segments.emplace_back(tq_platform::key::kReturn); break;
      case U'\t': segments.emplace_back(tq_platform::key::kTab); break;
      default: append_to_run(segments, value);
    }
  }
  return segments;
}

}  // namespace

bool type_text(const tq_platform::Backend& backend, std::string_view text) {
  tq_platform::Keyboard& keyboard = *backend.keyboard;
  const auto segments = segment_text_for_unicode_typing(text);
  if (segments.empty() || !keyboard.wait_for_modifier_release()) return false;
  const tq_base::Overloaded send{[&](const std::string& run) { return keyboard.type_text(run); },
                                 [&](tq_platform::KeyCode key) { return keyboard.press_key(key); }};
  for (const UnicodeKeySegment& segment : segments) {
    if (!std::visit(send, segment)) return false;
    backend.clock->sleep_for(kPauseAfterSegment, {});
  }
  return true;
}

}  // namespace tq_native
