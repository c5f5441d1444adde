#include "atspi/element.hpp"

#include <ranges>

#include "tq_base/unicode.hpp"

namespace tq_platform::atspi {
namespace {

std::string_view role_name(const Accessible& object, AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_TEXT: return object.has_state(ATSPI_STATE_MULTI_LINE) ? role::kTextArea : role::kTextField;
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT: return role::kTextArea;
    case ATSPI_ROLE_COMBO_BOX: return role::kComboBox;
    case ATSPI_ROLE_TOOL_BAR: return role::kToolbar;
    case ATSPI_ROLE_DOCUMENT_WEB: return role::kWebArea;
    case ATSPI_ROLE_PUSH_BUTTON: return "AXButton";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_DIALOG: return "AXWindow";
    default: return "AXGroup";
  }
}

std::optional<std::string> unless_empty(std::optional<std::string> text) {
  return text && !text->empty() ? std::move(text) : std::nullopt;
}

/// Qt names an object by the path of names from its application down to it, such as
/// "QApplication.FileDialog.KFileWidget.KUrlComboBox.KLineEdit": its own is the last.
std::optional<std::string> own_identifier(std::optional<std::string> identifier) {
  if (identifier) identifier->erase(0, identifier->rfind('.') + 1);
  return unless_empty(std::move(identifier));
}

/// Of the outermost page, as the address bar shows it.
std::optional<std::string> page_address(const Accessible& object) {
  auto line = object.ancestors();
  line.insert(line.begin(), object);
  for (const Accessible& ancestor : line | std::views::reverse) {
    if (ancestor.role() != ATSPI_ROLE_DOCUMENT_WEB) continue;
    const Attributes attributes = ancestor.document_attributes();
    for (const char* key : {"URI", "DocURL"}) {
      if (attributes.contains(key)) return attributes.at(key);
    }
  }
  return std::nullopt;
}

class AccessibleElement final : public Element {
 public:
  AccessibleElement(Accessible object, std::chrono::milliseconds write_time_limit)
      : object_(std::move(object)), write_time_limit_(write_time_limit), role_(object_.role()) {}

  std::optional<std::string> text(Attribute attribute) override {
    if (!role_) return std::nullopt;
    switch (attribute) {
      case Attribute::Role: return std::string(role_name(object_, *role_));
      case Attribute::Subrole:
        return is_protected() ? std::optional(std::string(role::kSecureTextField)) : std::nullopt;
      case Attribute::Identifier: return own_identifier(object_.label("AccessibleId"));
      case Attribute::Description: return unless_empty(object_.label("Description"));
      case Attribute::Title: return unless_empty(object_.label("Name"));
      case Attribute::Document:
      case Attribute::Url: return page_address(object_);
      case Attribute::Value: return value();
      case Attribute::SelectedText: return selected_text();
    }
    std::unreachable();
  }

  bool is_protected() override { return role_ == ATSPI_ROLE_PASSWORD_TEXT; }

  std::unique_ptr<Element> parent() override {
    auto parent = object_.parent();
    return parent ? make_element(std::move(*parent), write_time_limit_) : nullptr;
  }

  std::optional<Utf16Range> selected_range() override {
    const auto span = value() ? object_.selection() : std::nullopt;
    if (!span) return std::nullopt;
    const std::int64_t start = utf16_units_before(units(), *value_, span->start);
    return Utf16Range{start, utf16_units_before(units(), *value_, span->end) - start};
  }

  TextWrite replace_selection(std::string_view text) override {
    if (!is_open_to_us() || text.contains('\0') || !object_.has_state(ATSPI_STATE_EDITABLE)) {
      return TextWrite::NotWritten;
    }
    const auto selection = object_.selection();
    const auto count = object_.character_count();
    value_.reset();
    if (!selection || !count) return TextWrite::NotWritten;
    return replace(*selection, *count, tq_base::to_utf8_lossy(text));
  }

 private:
  bool is_open_to_us() { return role_ && !is_protected(); }

  TextUnits units() {
    if (!units_) units_ = object_.text_units();
    return *units_;
  }

  const std::optional<std::string>& value() {
    if (!value_ && is_open_to_us()) value_ = object_.text({0, -1});
    return value_;
  }

  std::optional<std::string> selected_text() {
    const auto span = is_open_to_us() ? object_.selection() : std::nullopt;
    if (!span) return std::nullopt;
    return span->start == span->end ? "" : object_.text(*span);
  }

  /// The selection is deleted only once the new text has been seen to arrive behind it.
  TextWrite replace(Span selection, int count_before, const std::string& text) {
    object_.conversation().set_time_limit(write_time_limit_);
    object_.insert_text(selection.end, text, units());
    const auto count_after = object_.character_count();
    // A request that timed out is still in the application's queue.
    if (!count_after) return object_.conversation().has_timed_out() ? TextWrite::Unknown : TextWrite::NotWritten;

    const int length = length_in(units(), text);
    const int added = *count_after - count_before;
    if (added != length) {
      if (added > 0) take_back({selection.end, selection.end + added}, selection);
      return TextWrite::NotWritten;
    }
    if (selection.start != selection.end) object_.delete_text(selection);
    object_.select({selection.start + length, selection.start + length});
    return TextWrite::Written;
  }

  void take_back(Span inserted, Span selection) {
    object_.delete_text(inserted);
    object_.select(selection);
  }

  const Accessible object_;
  const std::chrono::milliseconds write_time_limit_;
  const std::optional<AtspiRole> role_;
  std::optional<std::string> value_;
  std::optional<TextUnits> units_;
};

}  // namespace

std::unique_ptr<Element> make_element(Accessible object, std::chrono::milliseconds write_time_limit) {
  return std::make_unique<AccessibleElement>(std::move(object), write_time_limit);
}

}  // namespace tq_platform::atspi
