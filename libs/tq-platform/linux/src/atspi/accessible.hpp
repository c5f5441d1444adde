#pragma once

#include <atspi/atspi-constants.h>

#include <map>

#include "atspi/bus.hpp"

namespace tq_platform::atspi {

/// In the application's own units (`TextUnits`).
struct Span {
  int start = 0;
  int end = 0;
};

using Attributes = std::map<std::string, std::string>;

/// AT-SPI counts offsets and lengths in characters; Qt's applications count them in UTF-16 units. Every offset read
/// from an application or sent to it stays in its own units: only these two functions measure a text of ours in them.
enum class TextUnits { Characters, Utf16 };

/// The length of a text in those units.
int length_in(TextUnits units, std::string_view text);
/// How many UTF-16 units of `text` come before an application's `offset` into it; at most all of them.
std::int64_t utf16_units_before(TextUnits units, std::string_view text, int offset);

/// An object in an application's tree. Each call is a request or two; one that fails gives nothing.
class Accessible {
 public:
  Accessible(std::shared_ptr<Conversation> conversation, Address address)
      : conversation_(std::move(conversation)), address_(std::move(address)) {}

  const Address& address() const { return address_; }
  Conversation& conversation() const { return *conversation_; }

  std::optional<AtspiRole> role() const;
  bool has_state(AtspiStateType state) const;
  /// "Name", "Description" or "AccessibleId".
  std::optional<std::string> label(const char* property) const;
  Attributes document_attributes() const;

  std::optional<Accessible> parent() const;
  /// From the parent upwards.
  std::vector<Accessible> ancestors() const;
  std::vector<Accessible> children() const;
  std::optional<Accessible> focused_descendant() const;

  std::optional<int> character_count() const;
  /// An end of -1 is the end of the text.
  std::optional<std::string> text(Span span) const;
  /// With nothing selected, the caret.
  std::optional<Span> selection() const;

  /// How its application counts the offsets and lengths of its text.
  TextUnits text_units() const;

  /// These say nothing of success, since applications claim it whatever they did.
  void insert_text(int offset, const std::string& text, TextUnits units) const;
  void delete_text(Span span) const;
  void select(Span span) const;

 private:
  Variant call(const char* interface, const char* method, GVariant* arguments, const char* reply_type) const {
    return conversation_->call(address_, interface, method, arguments, reply_type);
  }
  std::optional<int> text_number(const char* property) const;
  std::vector<Accessible> objects_in(const Variant& reply) const;

  std::shared_ptr<Conversation> conversation_;
  Address address_;
};

}  // namespace tq_platform::atspi
