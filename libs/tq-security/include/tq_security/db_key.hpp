#pragma once

#include <filesystem>
#include <optional>

#include "tq_base/files.hpp"
#include "tq_security/key_store.hpp"

namespace tq_security {

inline constexpr std::string_view kDbKeyAccount = "sqlcipher_master_key";

/// The stored key as it is, unless it is absent or blank: then a new one of 64 hexadecimal digits is stored.
/// A failed read never leads to a new key.
tq_types::TqResult<tq_types::EphemeralSecret> generate_or_load_db_key_for(KeyStore& store, std::string_view account);
tq_types::TqResult<tq_types::EphemeralSecret> generate_or_load_db_key(KeyStore& store);

/// Which database file to open, and with which key. Keep it for as long as the database is open.
struct DatabaseAccess {
  std::filesystem::path path;
  tq_types::EphemeralSecret key;
  /// Holds `path` when the database is a throw-away one, and takes it along when it goes.
  std::optional<tq_base::TemporaryDirectory> throw_away_folder;
};

/// The application's start-up, which never parts a database from its key:
/// - `database_path` exists: the key is that of `store`, else that of `keychain`, which is then copied to `store`.
///   With neither it fails with `Storage`, and stores nothing.
/// - It does not: the key is loaded or made. If `store` is not persistent, the path is that of a throw-away file.
tq_types::TqResult<DatabaseAccess> provision_database(const std::filesystem::path& database_path, KeyStore& store,
                                                      const KeyStore& keychain);

}  // namespace tq_security
