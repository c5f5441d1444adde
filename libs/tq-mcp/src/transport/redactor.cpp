#include "transport/redactor.hpp"

#include <algorithm>

#include "tq_base/json.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/pii.hpp"

namespace tq_mcp {

constexpr std::string_view kMarker = "[REDACTED_CONFIGURED_VALUE]";
constexpr std::size_t kMaxChars = 300;

Redactor::Redactor(const std::vector<std::string_view>& values) {
  for (const std::string_view value : values) {
    add(value);
    add(tq_base::trim(value));
  }
  // A secret that contains another must be replaced whole.
  std::ranges::sort(secrets_, [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
}

void Redactor::add(std::string_view value) {
  const std::string quoted = tq_base::Json(value).dump();
  for (const std::string_view form : {value, std::string_view(quoted).substr(1, quoted.size() - 2)}) {
    if (!form.empty() && !std::ranges::contains(secrets_, form)) secrets_.emplace_back(form);
  }
}

std::string Redactor::apply(std::string_view text) const {
  std::string redacted;
  while (!text.empty()) {
    const auto secret = std::ranges::find_if(secrets_, [&](const std::string& s) { return text.starts_with(s); });
    const bool found = secret != secrets_.end();
    redacted += found ? kMarker : text.substr(0, 1);
    text.remove_prefix(found ? secret->size() : 1);
  }
  return redacted;
}

std::string Redactor::clean(std::string_view text) const {
  std::u32string chars = tq_base::decode_utf8(apply(text));
  std::ranges::replace_if(chars, tq_base::is_control, U' ');
  const std::string scrubbed = tq_security::scrub_text(tq_base::trim(tq_base::encode_utf8(chars))).text;
  const std::string_view start = tq_base::first_chars(scrubbed, kMaxChars);
  return start.size() == scrubbed.size() ? scrubbed : std::string(start) + "…";
}

}  // namespace tq_mcp
