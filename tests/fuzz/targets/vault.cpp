#include <array>

#include "keys/vault_cipher.hpp"
#include "keys/vault_json.hpp"
#include "target.hpp"

namespace tq_fuzz {
namespace {

using namespace tq_security;

/// The input serves as the file, and as the text inside one.
void read_vault(std::string_view input) {
  static constexpr std::array<std::uint8_t, 32> kKey{1};
  require(!decrypt_vault(input, kKey));
  require(std::string_view(decrypt_vault(encrypt_vault(input, kKey).value(), kKey).value()) == input);

  const auto entries = read_vault_json(input);
  if (!entries) return;
  const auto written = write_vault_json(*entries);
  const auto again = read_vault_json(std::string_view(written));
  require(again && again->size() == entries->size());
  for (const auto& [ref, secret] : *entries) require(again->at(ref).expose() == secret.expose());
}

}  // namespace

Target vault_target() {
  return {"vault", read_vault, {"[]", R"([["app","key","a\n\"\u00e9\ud83d\ude00"], ["app", "other", "é"]])"}};
}

}  // namespace tq_fuzz
