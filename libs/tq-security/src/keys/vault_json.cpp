#include "keys/vault_json.hpp"

#include "tq_base/json.hpp"

namespace tq_security {
namespace {

using tq_base::Json;
using tq_types::TqResult;
using WipedText = tq_base::WipedVector<char>;

bool needs_escape(unsigned char c) { return c < ' ' || c == '"' || c == '\\'; }

void append_string(WipedText& json, std::string_view text) {
  json.push_back('"');
  for (const char c : text) {
    if (needs_escape(c)) {
      const std::string quoted = Json(std::string(1, c)).dump();
      json.insert(json.end(), quoted.begin() + 1, quoted.end() - 1);
    } else {
      json.push_back(c);
    }
  }
  json.push_back('"');
}

class VaultReader {
 public:
  explicit VaultReader(std::string_view text) : text_(text) {}

  TqResult<SecretMap> read_all() {
    SecretMap entries;
    TQ_CHECK(expect('['));
    if (!accept(']')) {
      do {
        TQ_CHECK(read_entry(entries));
      } while (accept(','));
      TQ_CHECK(expect(']'));
    }
    skip_whitespace();
    if (at_ != text_.size()) return corrupt("trailing characters");
    return entries;
  }

 private:
  TqResult<void> read_entry(SecretMap& entries) {
    TQ_TRY(const WipedText service, read_string_after('['));
    TQ_TRY(const WipedText account, read_string_after(','));
    TQ_TRY(const WipedText secret, read_string_after(','));
    entries.insert_or_assign({{service.begin(), service.end()}, {account.begin(), account.end()}},
                             tq_types::EphemeralSecret(std::string_view(secret)));
    return expect(']');
  }

  TqResult<WipedText> read_string_after(char sign) {
    TQ_CHECK(expect(sign));
    TQ_CHECK(expect('"'));
    WipedText value;
    while (!rest().starts_with('"')) {
      if (rest().starts_with('\\')) {
        TQ_CHECK(read_escape(value));
      } else if (rest().empty() || needs_escape(text_[at_])) {
        return corrupt("unfinished string");
      } else {
        value.push_back(text_[at_++]);
      }
    }
    ++at_;
    return value;
  }

  TqResult<void> read_escape(WipedText& value) {
    // \n, \u00e9 or a surrogate pair.
    for (const std::size_t size : {2, 6, 12}) {
      if (const auto decoded = Json::parse('"' + std::string(rest().substr(0, size)) + '"')) {
        value.append_range(*decoded->as_string());
        at_ += size;
        return {};
      }
    }
    return corrupt("invalid escape");
  }

  std::string_view rest() const { return text_.substr(std::min(at_, text_.size())); }
  void skip_whitespace() { at_ = std::min(text_.find_first_not_of(" \t\r\n", at_), text_.size()); }

  bool accept(char sign) {
    skip_whitespace();
    if (!rest().starts_with(sign)) return false;
    ++at_;
    return true;
  }

  TqResult<void> expect(char sign) {
    if (accept(sign)) return {};
    return corrupt(std::string("expected `") + sign + '`');
  }

  std::unexpected<tq_types::TqError> corrupt(const std::string& why) const {
    return fail(tq_types::TqError::Storage,
                "corrupt local sealed vault JSON: " + why + " at byte " + std::to_string(at_));
  }

  const std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

WipedText write_vault_json(const SecretMap& entries) {
  WipedText json{'['};
  for (const auto& [ref, secret] : entries) {
    if (json.size() > 1) json.push_back(',');
    json.push_back('[');
    append_string(json, ref.service);
    json.push_back(',');
    append_string(json, ref.account);
    json.push_back(',');
    append_string(json, secret.expose());
    json.push_back(']');
  }
  json.push_back(']');
  return json;
}

TqResult<SecretMap> read_vault_json(std::string_view text) { return VaultReader(text).read_all(); }

}  // namespace tq_security
