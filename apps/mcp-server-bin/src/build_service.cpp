#include "build_service.hpp"

#include <format>

#include "tq_base/unicode.hpp"
#include "tq_mcp/server/database_store.hpp"
#include "tq_mcp/server/memory_store.hpp"
#include "tq_security/db_key.hpp"
#include "tq_security/os_key_store.hpp"
#include "tq_security/sealed_vault.hpp"
#include "tq_storage/encrypted_db.hpp"

namespace tarnwick_mcp {
namespace {

namespace fs = std::filesystem;
using tq_security::kDbKeyAccount;
using tq_types::EphemeralSecret;

/// Whatever is wrong with the vault, the keyring may still have the key.
std::optional<EphemeralSecret> key_in_vault(const fs::path& database) {
  const fs::path path = database.parent_path() / tq_security::kVaultFileName;
  if (std::error_code ignored; !fs::exists(path, ignored)) return std::nullopt;
  const auto vault = tq_security::LocalSealedVault::open_internal(path, tq_security::default_external_seal_path(path));
  if (!vault) return std::nullopt;
  return (*vault)->get_secret(kDbKeyAccount).value_or(std::nullopt);
}

Outcome<EphemeralSecret> key_in_keyring() {
  auto found = tq_security::OsKeyStore().get_secret(kDbKeyAccount);
  if (!found) return fatal("failed to load the database key from the OS Keychain", found.error().to_string());
  if (*found && !tq_base::is_blank((*found)->expose())) return std::move(**found);
  return fatal(
      std::format("no database key was found; open Quelvo once so it can create one, or set {}", kKeyVariable));
}

Outcome<EphemeralSecret> find_key(const fs::path& database, std::optional<EphemeralSecret> given_key) {
  if (given_key && !given_key->expose().empty()) return std::move(*given_key);
  if (auto key = key_in_vault(database)) return std::move(*key);
  return key_in_keyring();
}

Outcome<tq_storage::StoragePool> open_existing(const std::string& path, std::optional<EphemeralSecret> given_key) {
  if (std::error_code ignored; !fs::is_regular_file(path, ignored)) {
    return fatal(std::format(
        "no Quelvo database at {}; the helper does not create one. Open Quelvo first, or check --db-path", path));
  }
  // A bare name needs a folder: the vault's key depends on it, and SQLite would take "file:…" for another file's
  // address.
  const fs::path database = fs::path(".") / path;
  TQ_TRY(const EphemeralSecret key, find_key(database, std::move(given_key)));
  const auto db = tq_storage::EncryptedDb::open(database, key);
  if (!db) return fatal("failed to open SQLCipher DB at " + path, db.error().to_string());
  return db->pool;
}

}  // namespace

Outcome<tq_mcp::TarnwickMcpService> build_service(const CliArgs& args, std::optional<EphemeralSecret> given_key) {
  if (!args.db_path) return tq_mcp::TarnwickMcpService(std::make_shared<tq_mcp::InMemoryMcpStore>(), args.read_only);
  TQ_TRY(auto pool, open_existing(*args.db_path, std::move(given_key)));
  return tq_mcp::TarnwickMcpService(std::make_shared<tq_mcp::SqlCipherMcpStore>(std::move(pool)), args.read_only);
}

}  // namespace tarnwick_mcp
