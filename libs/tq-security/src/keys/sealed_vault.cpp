#include "tq_security/sealed_vault.hpp"

#include <unistd.h>

#include "keys/key_inputs.hpp"
#include "keys/secret_files.hpp"
#include "keys/vault_cipher.hpp"
#include "keys/vault_json.hpp"
#include "keys/vault_key.hpp"
#include "tq_base/owned.hpp"

namespace tq_security {
namespace {

namespace fs = std::filesystem;
using tq_types::TqResult;

constexpr std::string_view kReadFailure = "failed to read sealed vault";

TqResult<void> make_vault_folder(const fs::path& vault_path) {
  const auto made = make_private_folder(vault_path.parent_path());
  if (!made) return storage_failure("failed to create sealed vault dir", made.error());
  return {};
}

/// A vault that does not exist yet is empty.
TqResult<SecretMap> load_entries(const fs::path& vault_path, const SecretBytes& key) {
  const auto present = is_present(vault_path);
  if (!present) return storage_failure(kReadFailure, present.error());
  if (!*present) return SecretMap();
  const auto file = tq_base::read_file(vault_path);
  if (!file) return storage_failure(kReadFailure, file.error());
  TQ_TRY(const auto plaintext, decrypt_vault(*file, key));
  return read_vault_json(std::string_view(plaintext));
}

TqResult<void> persist_entries(const fs::path& vault_path, const SecretBytes& key, const SecretMap& entries) {
  const auto plaintext = write_vault_json(entries);
  TQ_TRY(const std::string file, encrypt_vault(std::string_view(plaintext), key));
  const fs::path temporary = temporary_name(vault_path, "bin");
  tq_base::ScopeExit remove_temporary([&] { ::unlink(temporary.c_str()); });
  TQ_CHECK(write_secret_file_0600(temporary, file));
  std::error_code error;
  fs::rename(temporary, vault_path, error);
  if (error) return storage_failure("failed to commit sealed vault", error);
  remove_temporary.dismiss();
  // The file is replaced by now, and some file systems cannot sync a folder: that is no failure.
  static_cast<void>(tq_base::sync_directory(vault_path.parent_path()));
  return {};
}

TqResult<SecretMap> load_or_migrate_entries(const fs::path& vault_path, const SecretBytes& sealed_key) {
  auto sealed = load_entries(vault_path, sealed_key);
  if (sealed) return sealed;
  auto unsealed = load_entries(vault_path, derive_wrapping_key(vault_path, {}));
  if (!unsealed) return sealed;
  TQ_CHECK(persist_entries(vault_path, sealed_key, *unsealed));
  return unsealed;
}

}  // namespace

LocalSealedVault::LocalSealedVault(fs::path vault_path, SecretBytes wrapping_key, SecretMap entries)
    : vault_path_(std::move(vault_path)), wrapping_key_(std::move(wrapping_key)), entries_(std::move(entries)) {}

TqResult<std::unique_ptr<LocalSealedVault>> LocalSealedVault::open(const fs::path& vault_path) {
  // The seal is named after the canonical path, which a folder has only once it exists.
  TQ_CHECK(make_vault_folder(vault_path));
  return open_internal(vault_path, default_external_seal_path(vault_path));
}

TqResult<std::unique_ptr<LocalSealedVault>> LocalSealedVault::open_internal(const fs::path& vault_path,
                                                                            const std::optional<fs::path>& seal_path) {
  TQ_CHECK(make_vault_folder(vault_path));
  TQ_TRY(const SecretBytes seal, seal_path ? load_or_create_seal(*seal_path) : SecretBytes());
  SecretBytes key = derive_wrapping_key(vault_path, seal);
  TQ_TRY(SecretMap entries, seal_path ? load_or_migrate_entries(vault_path, key) : load_entries(vault_path, key));
  return std::unique_ptr<LocalSealedVault>(new LocalSealedVault(vault_path, std::move(key), std::move(entries)));
}

TqResult<void> LocalSealedVault::set_secret_in_service(std::string_view service, std::string_view account,
                                                       std::string_view secret) {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  TQ_CHECK(validate_secret(secret, "local vault"));
  auto entries = entries_.lock();
  auto previous = entries->extract(ref);
  entries->emplace(ref, secret);
  auto written = persist_entries(vault_path_, wrapping_key_, *entries);
  if (!written) {
    entries->erase(ref);
    entries->insert(std::move(previous));
  }
  return written;
}

SecretLookup LocalSealedVault::get_secret_in_service(std::string_view service, std::string_view account) const {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  return copy_secret(*entries_.lock(), ref);
}

TqResult<void> LocalSealedVault::delete_secret_in_service(std::string_view service, std::string_view account) {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  auto entries = entries_.lock();
  auto removed = entries->extract(ref);
  if (removed.empty()) return {};
  auto written = persist_entries(vault_path_, wrapping_key_, *entries);
  if (!written) entries->insert(std::move(removed));
  return written;
}

}  // namespace tq_security
