#include "context/focused_context.hpp"

#include <limits>

#include "context/caret.hpp"
#include "context/elements.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_native {
namespace {

using tq_platform::Attribute;
using tq_platform::Element;

constexpr std::size_t kMaxTitleGraphemes = 200;
constexpr std::size_t kMaxUrlGraphemes = 512;
constexpr std::size_t kMaxSelectionGraphemes = 500;
constexpr tq_platform::Utf16Range kEndOfText{std::numeric_limits<std::int64_t>::max(), 0};

std::optional<std::string> read_bounded(Element* element, Attribute attribute, std::size_t max_graphemes) {
  if (!element) return std::nullopt;
  return element->text(attribute).transform(
      [&](const std::string& text) { return first_graphemes(text, max_graphemes); });
}

std::optional<std::string> read_safe_browser_url(Element& element, Element* window) {
  const std::pair<Element*, Attribute> sources[] = {
      {window, Attribute::Document}, {&element, Attribute::Url}, {window, Attribute::Url}};
  for (const auto& [source, attribute] : sources) {
    if (auto url = read_bounded(source, attribute, kMaxUrlGraphemes); url && !url->empty()) return url;
  }
  return std::nullopt;
}

FocusedPlace read_place(const std::string& bundle_id, Element* window, Element* element) {
  FocusedPlace place{.bundle_id = bundle_id,
                     .window_title = read_bounded(window, Attribute::Title, kMaxTitleGraphemes)};
  if (!element) return place;
  place.element = read_element_kind(*element);
  // Each read is a round trip to the other application, so skip those that can't matter.
  place.is_url_bar = is_entry_field(place.element) &&
                     is_likely_browser_address_bar(bundle_id, place.element, read_element_labels(*element),
                                                   is_element_inside_toolbar(*element));
  if (!detect_secure_field(place.element) && is_known_browser_bundle(bundle_id)) {
    place.browser_url = read_safe_browser_url(*element, window);
  }
  return place;
}

void read_document(Element& element, const ContextRequest& request, FocusedContextSnapshot& snapshot) {
  if (request.include_selection) {
    snapshot.selected_text = read_bounded(&element, Attribute::SelectedText, kMaxSelectionGraphemes);
  }
  const auto value = element.text(Attribute::Value);
  if (!value) return;
  BoundedCaretSlice slice;
  if (request.max_before > 0 || request.max_after > 0) {
    slice = extract_bounded_caret_context(*value, element.selected_range().value_or(kEndOfText), request.max_before,
                                          request.max_after);
  }
  snapshot.context_before = std::move(slice.before);
  snapshot.context_after = std::move(slice.after);
}

}  // namespace

FocusedContextSnapshot read_focused_context(const tq_platform::Backend& backend, const ContextRequest& request) {
  backend.focus->recheck();
  const auto application = backend.focus->frontmost_application().value_or(tq_platform::Application{});
  const bool reachable = backend.permissions->is_accessibility_trusted(false) && application.process_id > 0;
  const auto window = reachable ? backend.focus->focused_window(application) : nullptr;
  const auto element = reachable ? backend.focus->focused_element(application) : nullptr;

  const FocusedPlace place = read_place(application.bundle_id, window.get(), element.get());
  FocusedContextSnapshot snapshot{.bundle_id = place.bundle_id,
                                  .app_name = application.name.value_or("Unknown"),
                                  .window_title = place.window_title,
                                  .ax_role = place.element.role,
                                  .ax_subrole = place.element.subrole,
                                  .is_secure_field = detect_secure_field(place.element),
                                  .is_url_bar = place.is_url_bar,
                                  .browser_url = place.browser_url,
                                  .hard_blocked_reason = evaluate_hard_block(place, request.privacy_shield_active)};
  if (element && !snapshot.hard_blocked_reason) read_document(*element, request, snapshot);
  return snapshot;
}

}  // namespace tq_native
