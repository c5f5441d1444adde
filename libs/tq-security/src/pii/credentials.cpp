#include "pii/scanners.hpp"

namespace tq_security::pii {
namespace {

namespace ascii = tq_base::ascii;
using Kind = tq_types::SensitivePatternKind;

constexpr std::string_view kBeginOpener = "-----BEGIN ";
constexpr std::string_view kEndOpener = "-----END ";
constexpr std::string_view kHyphens = "-----";

bool names_private_key(std::string_view label) {
  return !std::ranges::search(label, std::string_view("PRIVATE KEY"), {}, ascii::to_upper).empty();
}

/// A block that is not properly closed runs to the end of the text.
std::size_t private_key_end(std::string_view text, std::size_t body) {
  const std::size_t opener = text.find(kEndOpener, body);
  if (opener == text.npos) return text.size();
  const std::size_t label = opener + kEndOpener.size();
  const std::size_t hyphens = text.find(kHyphens, label);
  if (hyphens == text.npos || !names_private_key(text.substr(label, hyphens - label))) return text.size();
  return hyphens + kHyphens.size();
}

bool is_bearer_token_byte(char c) { return ascii::is_alphanumeric(c) || std::string_view("+-./:=_~").contains(c); }

std::size_t bearer_end(std::string_view text, std::size_t at) {
  constexpr std::string_view kScheme = "bearer";
  if (!ascii::starts_with_ignoring_case(text.substr(at), kScheme)) return 0;
  const std::size_t start = end_of_run(text, at + kScheme.size(), [](char c) { return c == ' ' || c == '\t'; });
  if (start == at + kScheme.size()) return 0;
  const std::size_t end = end_of_run(text, start, is_bearer_token_byte);
  const std::string_view token = text.substr(start, end - start);
  const bool qualifies =
      token.size() >= 8 || (token.size() >= 6 && token.find_first_of("0123456789-.=_") != token.npos);
  return qualifies ? end : 0;
}

struct KeyForm {
  std::string_view prefix;
  std::size_t min_body;
};
constexpr KeyForm kKeyForms[] = {{"sk-ant-", 6}, {"sk-proj-", 6}, {"sk-", 8},   {"ghp_", 10},
                                 {"gho_", 10},   {"ghu_", 10},    {"ghs_", 10}, {"xoxb-", 10}};
constexpr KeyForm kAccessKeyId = {"AKIA", 16};

constexpr ByteSet kKeyFirstBytes = [] {
  ByteSet bytes(kAccessKeyId.prefix.substr(0, 1));
  for (const KeyForm& form : kKeyForms) bytes.add(form.prefix.front());
  return bytes;
}();

std::size_t api_key_end(std::string_view text, std::size_t at) {
  for (const auto& [prefix, min_body] : kKeyForms) {
    if (!text.substr(at).starts_with(prefix)) continue;
    const std::size_t body = at + prefix.size();
    std::size_t end = end_of_run(text, body, [](char c) { return ascii::is_alphanumeric(c) || c == '_' || c == '-'; });
    while (end > body && !ascii::is_alphanumeric(text[end - 1])) --end;
    if (end - body >= min_body) return end;
  }
  if (!text.substr(at).starts_with(kAccessKeyId.prefix)) return 0;
  const std::size_t body = at + kAccessKeyId.prefix.size();
  const std::size_t end = end_of_run(text, body, ascii::is_alphanumeric<char>);
  return end - body == kAccessKeyId.min_body ? end : 0;
}

}  // namespace

void find_private_keys(std::string_view text, Candidates& found) {
  std::size_t resume = 0;
  for (std::size_t start; (start = text.find(kBeginOpener, resume)) != text.npos;) {
    // A rejected label's closing hyphens may be the next opener's own, so the search goes on from the label.
    resume = start + kBeginOpener.size();
    const std::size_t hyphens = text.find(kHyphens, resume);
    if (hyphens == text.npos) return;
    const std::string_view label = text.substr(resume, hyphens - resume);
    if (label.contains('\n') || !names_private_key(label)) continue;
    resume = private_key_end(text, hyphens + kHyphens.size());
    found.push_back({Kind::PrivateKeyBlock, start, resume});
  }
}

void find_bearer_credentials(std::string_view text, Candidates& found) {
  find_at_word_starts(text, Kind::BearerCredential, ByteSet("bB"), bearer_end, found);
}

void find_api_keys(std::string_view text, Candidates& found) {
  find_at_word_starts(text, Kind::ApiKeyOrToken, kKeyFirstBytes, api_key_end, found);
}

}  // namespace tq_security::pii
