#include "json_text.hpp"

#include <algorithm>
#include <cmath>

#include "tq_base/strings.hpp"

namespace tq_native {
namespace {

using tq_base::Json;
using tq_base::JsonMember;

/// Makes 1.0 into 1. False when a number isn't finite. No reply holds an array.
bool shorten_numbers(Json& json) {
  if (json.is_number() && !json.is_integer()) {
    const double number = json.as_f64().value_or(NAN);
    if (!std::isfinite(number)) return false;
    if (number == std::trunc(number) && std::abs(number) < 1e7) json = static_cast<std::int64_t>(number);
  }
  return std::ranges::all_of(json.members(), [](JsonMember& member) { return shorten_numbers(member.value); });
}

}  // namespace

Json without_nulls(const Json& object) {
  Json::Object members;
  for (const JsonMember& member : object.members()) {
    if (!member.value.is_null()) members.push_back(member);
  }
  return Json::object(std::move(members));
}

std::optional<std::string> encode_reply(const Json& reply) {
  Json sorted = reply.sorted();
  if (!shorten_numbers(sorted)) return std::nullopt;
  return tq_base::replace_all(sorted.dump(), "/", "\\/");
}

}  // namespace tq_native
