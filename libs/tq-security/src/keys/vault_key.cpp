#include "keys/vault_key.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "keys/secret_files.hpp"
#include "tq_base/bytes.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/sha256.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/sealed_vault.hpp"

namespace tq_security {
namespace {

namespace fs = std::filesystem;
using tq_types::TqResult;

// Stored vaults depend on these: they never change.
constexpr std::string_view kDerivationLabel = "tarnwick-local-sealed-vault-v1:";
constexpr std::string_view kHomeSeparator = ":home:";
constexpr std::string_view kUserSeparator = ":user:";
constexpr std::string_view kSealSeparator = ":seal:";
// Below HOME and not XDG_CONFIG_HOME, which MCP clients do not pass on.
constexpr std::string_view kSealFolder = ".config/quelvo";
constexpr std::string_view kSealNamePrefix = ".app.quelvo.seal.";
constexpr std::size_t kSealBytes = 32;

std::optional<std::string> text_variable(const char* name) {
  auto value = tq_base::environment_variable(name);
  return value && tq_base::is_valid_utf8(*value) ? value : std::nullopt;
}

std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  return error ? std::nullopt : std::optional(std::move(canonical));
}

std::string canonical_vault_path(const fs::path& vault_path) {
  const auto folder = resolved(vault_path.parent_path());
  return tq_base::to_utf8_lossy((folder ? *folder / vault_path.filename() : vault_path).native());
}

bool lies_under(const fs::path& path, const fs::path& folder) {
  const fs::path base = folder.has_filename() ? folder : folder.parent_path();
  return !base.empty() && std::ranges::mismatch(base, path).in1 == base.end();
}

bool is_in_temporary_folder(const fs::path& vault_path) {
  // TMPDIR alone: the standard library also heeds TMP and TEMP, which the two programs need not share.
  const fs::path temporary = tq_base::environment_variable("TMPDIR").value_or("/tmp");
  const fs::path folder = resolved(vault_path.parent_path()).value_or(vault_path);
  return lies_under(folder, resolved(temporary).value_or(temporary)) || lies_under(vault_path, temporary) ||
         lies_under(folder, "/tmp") || lies_under(folder, "/private/tmp") || lies_under(vault_path, "/tmp");
}

TqResult<SecretBytes> read_seal(const fs::path& seal_path, std::string_view failure) {
  const auto file = tq_base::FileDescriptor::open(seal_path, O_RDONLY);
  if (!file) return storage_failure(failure, file.error());
  SecretBytes seal(kSealBytes + 1);
  const ssize_t count = TEMP_FAILURE_RETRY(::read(file->number(), seal.data(), seal.size()));
  if (count < 0) return storage_failure(failure, tq_base::last_os_error().error());
  seal.resize(count);
  if (seal.size() != kSealBytes) return fail(tq_types::TqError::Storage, "corrupt external vault seal length");
  return seal;
}

TqResult<SecretBytes> create_seal(const fs::path& seal_path) {
  if (const auto made = make_private_folder(seal_path.parent_path()); !made) {
    return storage_failure("failed to create vault seal dir", made.error());
  }
  SecretBytes seal(kSealBytes);
  tq_base::fill_random(seal);
  const fs::path temporary = temporary_name(seal_path, "seal");
  const tq_base::ScopeExit remove_temporary([&] { ::unlink(temporary.c_str()); });
  TQ_CHECK(write_secret_file_0600(temporary, tq_base::as_chars(seal)));

  // A link never replaces a seal that another process has just made; a rename is for file systems without links.
  std::error_code error;
  fs::create_hard_link(temporary, seal_path, error);
  if (error == std::errc::file_exists) return read_seal(seal_path, "failed to read external vault seal after race");
  if (error) fs::rename(temporary, seal_path, error);
  if (error) return storage_failure("failed to commit vault seal", error);
  // The vault must not survive a power cut that its seal does not.
  static_cast<void>(tq_base::sync_directory(seal_path.parent_path()));
  return seal;
}

}  // namespace

std::optional<fs::path> default_external_seal_path(const fs::path& vault_path) {
  const auto home = text_variable("HOME");
  if (!home || home->empty() || is_in_temporary_folder(vault_path)) return std::nullopt;
  const std::string tag = tq_base::sha256_hex(canonical_vault_path(vault_path)).substr(0, 16);
  return fs::path(*home) / kSealFolder / (std::string(kSealNamePrefix) + tag + ".bin");
}

TqResult<SecretBytes> load_or_create_seal(const fs::path& seal_path) {
  constexpr std::string_view kFailure = "failed to read external vault seal";
  const auto present = is_present(seal_path);
  if (!present) return storage_failure(kFailure, present.error());
  return *present ? read_seal(seal_path, kFailure) : create_seal(seal_path);
}

SecretBytes derive_wrapping_key(const fs::path& vault_path, std::span<const std::uint8_t> seal) {
  tq_base::Sha256 hasher;
  hasher.update(kDerivationLabel).update(canonical_vault_path(vault_path));
  if (const auto home = text_variable("HOME")) hasher.update(kHomeSeparator).update(*home);
  if (const auto user = text_variable("USER").or_else([] { return text_variable("USERNAME"); })) {
    hasher.update(kUserSeparator).update(*user);
  }
  if (!seal.empty()) hasher.update(kSealSeparator).update(tq_base::as_chars(seal));
  auto digest = hasher.finish();
  SecretBytes key(digest.begin(), digest.end());
  tq_base::wipe(digest.data(), digest.size());
  return key;
}

}  // namespace tq_security
