#include "tq_types/team_bundle.hpp"

#include <algorithm>
#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_types {
namespace {

namespace ascii = tq_base::ascii;

constexpr std::string_view kPrivateKeyHeaders[] = {
    "-----begin private key-----",
    "-----begin rsa private key-----",
    "-----begin ec private key-----",
    "-----begin openssh private key-----",
};

bool is_alphanumeric(char c) { return ascii::is_alphanumeric(c); }
bool is_token_char(char c) { return is_alphanumeric(c) || c == '-' || c == '_'; }
bool is_capital_or_digit(char c) { return ascii::is_upper(c) || ascii::is_digit(c); }

struct TokenShape {
  std::string_view prefix;
  bool (*is_body)(char);
  std::size_t min_body_length;
  bool any_case = false;
};

constexpr TokenShape kTokenShapes[] = {
    {"sk-ant-", is_token_char, 8, true}, {"sk-proj-", is_token_char, 8, true}, {"sk-svcacct-", is_token_char, 8, true},
    {"sk-", is_alphanumeric, 16},        {"sk_live_", is_alphanumeric, 12},    {"rk_live_", is_alphanumeric, 12},
    {"ghp_", is_token_char, 10},         {"gho_", is_token_char, 10},          {"ghu_", is_token_char, 10},
    {"ghs_", is_token_char, 10},         {"xoxb-", is_token_char, 10},         {"xoxp-", is_token_char, 10},
    {"AKIA", is_capital_or_digit, 16},
};

/// Gathers the texts as decoded: in written JSON a token after "\n" would seem to follow a letter.
void gather_texts(const tq_base::Json& json, std::string& lines) {
  if (const auto text = json.as_string()) lines.append(*text).append("\n");
  for (const auto& item : json.items()) gather_texts(item, lines);
  for (const auto& member : json.members()) gather_texts(member.value, lines);
}

bool holds_token(std::string_view text, std::string_view lowercased, const TokenShape& shape) {
  const std::string_view searched = shape.any_case ? lowercased : text;
  for (auto at = searched.find(shape.prefix); at != searched.npos; at = searched.find(shape.prefix, at + 1)) {
    const std::string_view body = text.substr(at + shape.prefix.size(), shape.min_body_length);
    const bool starts_word = at == 0 || !is_token_char(text[at - 1]);
    if (starts_word && body.size() == shape.min_body_length && std::ranges::all_of(body, shape.is_body)) return true;
  }
  return false;
}

std::optional<std::string_view> find_credential_marker(const TeamBundle& bundle) {
  std::string text;
  gather_texts(tq_base::to_json(bundle), text);
  const std::string lowercased = ascii::lowercased(text);
  for (const std::string_view header : kPrivateKeyHeaders) {
    if (lowercased.contains(header)) return header;
  }
  for (const TokenShape& shape : kTokenShapes) {
    if (holds_token(text, lowercased, shape)) return shape.prefix;
  }
  return std::nullopt;
}

}  // namespace

TqResult<void> validate_team_bundle(const TeamBundle& bundle) {
  if (bundle.schema_version != kTeamBundleSchemaVersion) {
    return fail(TqError::Validation, std::format("unsupported team bundle schema version: {} (expected {})",
                                                 bundle.schema_version, kTeamBundleSchemaVersion));
  }
  if (tq_base::is_blank(bundle.bundle_name)) return fail(TqError::Validation, "team bundle name must not be empty");
  if (const auto marker = find_credential_marker(bundle)) {
    return fail(TqError::Validation,
                std::format("team bundle rejected: contains forbidden credential-like marker '{}'", *marker));
  }
  return {};
}

}  // namespace tq_types
