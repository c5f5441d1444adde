#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "tq_security/key_store.hpp"

namespace tq_security {

/// The vault's name in the database's folder.
inline constexpr std::string_view kVaultFileName = ".quelvo_vault.bin";

/// A key store in one AES-256-GCM file, which every change replaces whole. Its key is derived from the file's path,
/// `HOME`, the user's name and a random seal kept elsewhere, so a copy of the file is of no use.
class LocalSealedVault final : public KeyStore {
 public:
  /// Makes the folder (0700) and the seal when they are missing. The file itself comes with the first secret.
  static tq_types::TqResult<std::unique_ptr<LocalSealedVault>> open(const std::filesystem::path& vault_path);
  /// A vault that was written without a seal is rewritten under this one.
  static tq_types::TqResult<std::unique_ptr<LocalSealedVault>> open_internal(
      const std::filesystem::path& vault_path, const std::optional<std::filesystem::path>& seal_path);

  tq_types::TqResult<void> set_secret_in_service(std::string_view service, std::string_view account,
                                                 std::string_view secret) override;
  SecretLookup get_secret_in_service(std::string_view service, std::string_view account) const override;
  tq_types::TqResult<void> delete_secret_in_service(std::string_view service, std::string_view account) override;

 private:
  LocalSealedVault(std::filesystem::path vault_path, tq_base::WipedVector<std::uint8_t> wrapping_key,
                   SecretMap entries);

  const std::filesystem::path vault_path_;
  const tq_base::WipedVector<std::uint8_t> wrapping_key_;
  tq_base::Guarded<SecretMap> entries_;
};

/// Nothing for a vault in the temporary folder, and without `HOME`. The vault's folder must exist already.
std::optional<std::filesystem::path> default_external_seal_path(const std::filesystem::path& vault_path);

}  // namespace tq_security
