#include "atspi/accessible.hpp"

#include <algorithm>

#include "tq_base/unicode.hpp"

namespace tq_platform::atspi {
namespace {

/// A faulty application's tree can be a circle.
constexpr std::size_t deepest_tree = 128;

Variant first_of(const Variant& reply) { return Variant(g_variant_get_child_value(reply.get(), 0)); }

Attributes attributes_in(const Variant& reply) {
  Attributes attributes;
  if (!reply) return attributes;
  const Variant list = first_of(reply);
  GVariantIter entries;
  g_variant_iter_init(&entries, list.get());
  for (const gchar *key, *value; g_variant_iter_next(&entries, "{&s&s}", &key, &value);) attributes.emplace(key, value);
  return attributes;
}

GVariant* first_focused_object_query() {
  const guint32 states[] = {1u << ATSPI_STATE_FOCUSED, 0};
  const int all = ATSPI_Collection_MATCH_ALL;
  GVariant* rule =
      g_variant_new("(@aiia{ss}iaiiasib)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, states, 2, sizeof(guint32)),
                    all, nullptr, all, nullptr, all, nullptr, all, FALSE);
  return g_variant_new("(@*uib)", rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE);
}

}  // namespace

std::optional<AtspiRole> Accessible::role() const {
  const Variant reply = call(ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole", nullptr, "(u)");
  if (!reply) return std::nullopt;
  const guint32 number = g_variant_get_uint32(first_of(reply).get());
  return number < ATSPI_ROLE_LAST_DEFINED ? static_cast<AtspiRole>(number) : ATSPI_ROLE_UNKNOWN;
}

bool Accessible::has_state(AtspiStateType state) const {
  const Variant reply = call(ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", nullptr, "(au)");
  if (!reply) return false;
  const Variant list = first_of(reply);
  gsize count = 0;
  const auto* words = static_cast<const guint32*>(g_variant_get_fixed_array(list.get(), &count, sizeof(guint32)));
  const unsigned bit = state;
  return bit / 32 < count && (words[bit / 32] >> bit % 32 & 1);
}

std::optional<std::string> Accessible::label(const char* property) const {
  const Variant value = conversation_->property(address_, ATSPI_DBUS_INTERFACE_ACCESSIBLE, property, "s");
  if (!value) return std::nullopt;
  return g_variant_get_string(value.get(), nullptr);
}

Attributes Accessible::document_attributes() const {
  return attributes_in(call(ATSPI_DBUS_INTERFACE_DOCUMENT, "GetAttributes", nullptr, "(a{ss})"));
}

std::optional<Accessible> Accessible::parent() const {
  const Variant value = conversation_->property(address_, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "Parent", "(so)");
  if (!value) return std::nullopt;
  const gchar *peer = nullptr, *path = nullptr;
  g_variant_get(value.get(), "(&s&o)", &peer, &path);
  if (std::string_view(path) == ATSPI_DBUS_PATH_NULL) return std::nullopt;
  return Accessible(conversation_, {peer, path});
}

std::vector<Accessible> Accessible::ancestors() const {
  std::vector<Accessible> found;
  for (auto next = parent(); next && found.size() < deepest_tree; next = next->parent()) found.push_back(*next);
  return found;
}

std::vector<Accessible> Accessible::objects_in(const Variant& reply) const {
  std::vector<Accessible> objects;
  if (!reply) return objects;
  const Variant list = first_of(reply);
  GVariantIter entries;
  g_variant_iter_init(&entries, list.get());
  for (const gchar *peer, *path; g_variant_iter_next(&entries, "(&s&o)", &peer, &path);) {
    objects.emplace_back(conversation_, Address{peer, path});
  }
  return objects;
}

std::vector<Accessible> Accessible::children() const {
  return objects_in(call(ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren", nullptr, "(a(so))"));
}

std::optional<Accessible> Accessible::focused_descendant() const {
  const auto found =
      objects_in(call(ATSPI_DBUS_INTERFACE_COLLECTION, "GetMatches", first_focused_object_query(), "(a(so))"));
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<int> Accessible::text_number(const char* property) const {
  const Variant value = conversation_->property(address_, ATSPI_DBUS_INTERFACE_TEXT, property, "i");
  if (!value || g_variant_get_int32(value.get()) < 0) return std::nullopt;
  return g_variant_get_int32(value.get());
}

std::optional<int> Accessible::character_count() const { return text_number("CharacterCount"); }

std::optional<std::string> Accessible::text(Span span) const {
  const Variant reply = call(ATSPI_DBUS_INTERFACE_TEXT, "GetText", g_variant_new("(ii)", span.start, span.end), "(s)");
  if (!reply) return std::nullopt;
  return g_variant_get_string(first_of(reply).get(), nullptr);
}

std::optional<Span> Accessible::selection() const {
  if (const Variant reply = call(ATSPI_DBUS_INTERFACE_TEXT, "GetSelection", g_variant_new("(i)", 0), "(ii)")) {
    int from = 0, to = 0;
    g_variant_get(reply.get(), "(ii)", &from, &to);
    if (from != to && from >= 0 && to >= 0) return Span{std::min(from, to), std::max(from, to)};
  }
  return text_number("CaretOffset").transform([](int caret) { return Span{caret, caret}; });
}

int length_in(TextUnits units, std::string_view text) {
  return static_cast<int>(units == TextUnits::Utf16 ? tq_base::count_utf16_units(text) : tq_base::count_chars(text));
}

std::int64_t utf16_units_before(TextUnits units, std::string_view text, int offset) {
  const auto all = static_cast<std::int64_t>(tq_base::count_utf16_units(text));
  if (offset <= 0) return 0;
  if (units == TextUnits::Utf16) return std::min<std::int64_t>(offset, all);
  return static_cast<std::int64_t>(tq_base::count_utf16_units(tq_base::first_chars(text, offset)));
}

TextUnits Accessible::text_units() const {
  const Variant toolkit = conversation_->property({address_.peer, ATSPI_DBUS_PATH_ROOT},
                                                  ATSPI_DBUS_INTERFACE_APPLICATION, "ToolkitName", "s");
  const bool is_qt = toolkit && g_variant_get_string(toolkit.get(), nullptr) == std::string_view("Qt");
  return is_qt ? TextUnits::Utf16 : TextUnits::Characters;
}

void Accessible::insert_text(int offset, const std::string& text, TextUnits units) const {
  // The length is in bytes, but Qt cuts or pads the text to that many of its units.
  const int length = units == TextUnits::Utf16 ? length_in(units, text) : static_cast<int>(text.size());
  GVariant* arguments = g_variant_new("(isi)", offset, text.c_str(), length);
  call(ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "InsertText", arguments, "(b)");
}

void Accessible::delete_text(Span span) const {
  call(ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "DeleteText", g_variant_new("(ii)", span.start, span.end), "(b)");
}

void Accessible::select(Span span) const {
  call(ATSPI_DBUS_INTERFACE_TEXT, "SetCaretOffset", g_variant_new("(i)", span.end), "(b)");
  if (span.start == span.end) return;
  call(ATSPI_DBUS_INTERFACE_TEXT, "AddSelection", g_variant_new("(ii)", span.start, span.end), "(b)");
}

}  // namespace tq_platform::atspi
