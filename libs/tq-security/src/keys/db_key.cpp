#include "tq_security/db_key.hpp"

#include "keys/key_inputs.hpp"
#include "keys/secret_files.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_base/uuid.hpp"

namespace tq_security {
namespace {

namespace fs = std::filesystem;
using tq_types::EphemeralSecret;
using tq_types::TqResult;

/// A blank key is none.
SecretLookup stored_key(const KeyStore& store, std::string_view account) {
  TQ_TRY(auto key, store.get_secret(account));
  if (key && tq_base::is_blank(key->expose())) key.reset();
  return key;
}

/// The digits of two random UUIDs.
EphemeralSecret new_key() {
  constexpr std::string_view kDigits = "0123456789abcdef";
  tq_base::WipedVector<char> key;
  for (int half = 0; half < 2; ++half) {
    tq_base::Uuid id = tq_base::Uuid::random();
    for (const std::uint8_t byte : id.bytes) key.insert(key.end(), {kDigits[byte >> 4], kDigits[byte & 15]});
    tq_base::wipe(id.bytes.data(), id.bytes.size());
  }
  return EphemeralSecret(std::string_view(key));
}

/// A new key could not open the database, and once stored it would hide the right one for good.
TqResult<EphemeralSecret> find_existing_db_key(KeyStore& store, const KeyStore& keychain) {
  auto own = stored_key(store, kDbKeyAccount);
  if (own && *own) return std::move(**own);
  auto older = stored_key(keychain, kDbKeyAccount);
  if (older && *older) {
    // If the copy fails, the next start asks the keychain again.
    static_cast<void>(store.set_secret(kDbKeyAccount, (*older)->expose()));
    return std::move(**older);
  }
  std::string message = "the database exists but its key was not found";
  if (!own) message += ": " + own.error().message;
  if (!older) message += ": " + older.error().message;
  return fail(tq_types::TqError::Storage, std::move(message));
}

}  // namespace

TqResult<EphemeralSecret> generate_or_load_db_key_for(KeyStore& store, std::string_view account) {
  TQ_TRY(auto stored, stored_key(store, account));
  if (stored) return std::move(*stored);
  EphemeralSecret key = new_key();
  TQ_CHECK(store.set_secret(account, key.expose()));
  tq_base::log::info(kKeychainLogTarget, "provisioned new SQLCipher master key",
                     {{"service", store.service()}, {"account", account}});
  return key;
}

TqResult<EphemeralSecret> generate_or_load_db_key(KeyStore& store) {
  return generate_or_load_db_key_for(store, kDbKeyAccount);
}

TqResult<DatabaseAccess> provision_database(const fs::path& database_path, KeyStore& store, const KeyStore& keychain) {
  const auto exists = is_present(database_path);
  if (!exists) return storage_failure("failed to look for the database", exists.error());
  TQ_TRY(auto key, *exists ? find_existing_db_key(store, keychain) : generate_or_load_db_key(store));
  if (*exists || store.is_persistent()) return DatabaseAccess{database_path, std::move(key)};

  // The key dies with the process, so a database left behind would fail every later start.
  auto folder = tq_base::TemporaryDirectory::create("quelvo-session-");
  if (!folder) return storage_failure("failed to create a temporary database folder", folder.error());
  return DatabaseAccess{folder->path() / "session.db", std::move(key), std::move(*folder)};
}

}  // namespace tq_security
