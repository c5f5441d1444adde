#include "reply_service.hpp"

#include <algorithm>
#include <array>

namespace tq_fuzz {

FuzzedReply FuzzedReply::of(std::string_view input, std::size_t readers) {
  static constexpr std::array kStatuses{200, 200, 200, 200, 201, 400, 401, 429, 500, 503, 302, 204};
  if (input.empty()) return {};
  const auto choice = static_cast<unsigned char>(input[0]);
  return {
      .reader = choice % readers, .status = kStatuses[(choice / readers) % kStatuses.size()], .body = input.substr(1)};
}

namespace {

/// Not by memcmp, which would teach libFuzzer the error texts, and so to put them into the body.
bool holds(std::string_view text, std::string_view part) {
  return std::ranges::search(text, part, [](char a, char b) { return a == b; }).begin() != text.end();
}

bool holds_a_string_of(std::string_view text, const tq_base::Json& json) {
  constexpr std::size_t kWord = 12;
  if (const auto string = json.as_string()) return string->size() >= kWord && holds(text, *string);
  for (const tq_base::Json& item : json.items()) {
    if (holds_a_string_of(text, item)) return true;
  }
  for (const tq_base::JsonMember& member : json.members()) {
    if (holds_a_string_of(text, member.value)) return true;
  }
  return false;
}

}  // namespace

bool quotes_body(std::string_view text, std::string_view body) {
  const auto json = tq_base::Json::parse(body);
  return json && holds_a_string_of(text, *json);
}

}  // namespace tq_fuzz
