#include "tq_base/json_record.hpp"

#include <algorithm>
#include <format>

namespace tq_base {

JsonFields::JsonFields(const Json* input) : input_(input) { fields_.reserve(16); }

std::optional<std::size_t> JsonFields::add_tag(std::string_view key, std::span<const std::string_view> tags,
                                               std::size_t held) {
  tag_ = tags[held];
  fields_.push_back({key,
                     &tag_,
                     {},
                     [](const void* tag) { return Json(*static_cast<const std::string_view*>(tag)); },
                     [](const Json&, void*) { return JsonStatus(); }});
  if (!input_) return std::nullopt;

  const Json* given = input_->items().empty() ? input_->find(key) : &input_->items().front();
  const JsonResult<std::size_t> index = given ? read_variant_index(*given, tags) : json_fault::missing_field(key);
  if (index) return *index;
  tag_status_ = std::unexpected(index.error());
  return std::nullopt;
}

Json JsonFields::write() const {
  Json::Object members;
  members.reserve(fields_.size());
  for (const Field& field : fields_) {
    Json value = field.write(field.member);
    if (!(field.options.omit_null && value.is_null())) members.push_back({std::string(field.key), std::move(value)});
  }
  return Json::object(std::move(members));
}

JsonStatus JsonFields::read(std::string_view record_name) const {
  if (!input_->is_object() && !input_->is_array()) {
    return json_fault::invalid_type(*input_, std::format("struct {}", record_name));
  }
  TQ_CHECK(tag_status_);
  return input_->is_object() ? read_object() : read_array(record_name);
}

JsonStatus JsonFields::read_object() const {
  for (const JsonMember& member : input_->members()) {
    const auto field = std::ranges::find(fields_, member.key, &Field::key);
    if (field == fields_.end()) continue;
    if (member.repeated) return json_fault::duplicate_field(field->key);
    TQ_CHECK(field->read(member.value, field->member));
  }
  for (const Field& field : fields_) {
    if (!field.is_optional && !field.options.defaulted && !input_->find(field.key)) {
      return json_fault::missing_field(field.key);
    }
  }
  return {};
}

JsonStatus JsonFields::read_array(std::string_view record_name) const {
  const auto items = input_->items();
  const auto wrong_length = [&] {
    return json_fault::invalid_length(items.size(),
                                      std::format("struct {} with {} elements", record_name, fields_.size()));
  };
  if (items.size() > fields_.size()) return wrong_length();
  for (std::size_t index = 0; const Field& field : fields_) {
    if (index < items.size()) {
      TQ_CHECK(field.read(items[index++], field.member));
    } else if (!field.options.defaulted) {
      return wrong_length();
    }
  }
  return {};
}

}  // namespace tq_base
