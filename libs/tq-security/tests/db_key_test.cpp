#include "tq_security/db_key.hpp"

#include <gmock/gmock.h>

#include "key_store_contract.hpp"
#include "tq_security/sealed_vault.hpp"
#include "tq_test/log_capture.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_security {
namespace {

using tq_test::error_text;
using tq_test::must;
using tq_types::TqResult;

struct DenyingStore final : KeyStore {
  static auto denied() { return tq_types::fail(tq_types::TqError::Storage, "denied"); }

  TqResult<void> set_secret_in_service(std::string_view, std::string_view, std::string_view) override {
    ++writes;
    return denied();
  }
  SecretLookup get_secret_in_service(std::string_view, std::string_view) const override {
    return reads_work ? SecretLookup() : denied();
  }
  TqResult<void> delete_secret_in_service(std::string_view, std::string_view) override { return denied(); }

  bool reads_work = false;
  int writes = 0;
};

TEST(MemoryKeyStore, KeepsTheContract) {
  MemoryKeyStore store;
  expect_key_store_contract(store, "keychain");
}

TEST(DbKey, IsMadeOnceInPlaceOfABlankOneAndNeverLogged) {
  MemoryKeyStore store;
  must(store.set_secret(kDbKeyAccount, " "));
  const tq_test::LogCapture log;
  const std::string key(must(generate_or_load_db_key(store)).expose());
  EXPECT_THAT(key, testing::MatchesRegex("([0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}){2}"));
  EXPECT_EQ(must(generate_or_load_db_key(store)).expose(), key);
  EXPECT_THAT(log.text(), testing::MatchesRegex("[^\n]*provisioned new SQLCipher master key[^\n]*\n"));
  EXPECT_FALSE(log.text().contains(key));

  must(store.set_secret(kDbKeyAccount, " short "));
  EXPECT_EQ(must(generate_or_load_db_key(store)).expose(), " short ");
}

TEST(DbKey, IsNotMadeAfterAFailedReadNorHandedOutUnstored) {
  DenyingStore store;
  EXPECT_EQ(error_text(generate_or_load_db_key(store)), "storage error: denied");
  EXPECT_EQ(store.writes, 0);
  store.reads_work = true;
  EXPECT_EQ(error_text(generate_or_load_db_key(store)), "storage error: denied");
}

class Provisioning : public testing::Test {
 protected:
  tq_test::TempDir folder;
  std::filesystem::path database = folder / "quelvo.db";
  std::unique_ptr<LocalSealedVault> vault = must(LocalSealedVault::open(folder / kVaultFileName));
  MemoryKeyStore memory, keychain;
};

TEST_F(Provisioning, AFirstStartMakesAKeyInTheVaultAloneAndLaterStartsUseIt) {
  const DatabaseAccess first = must(provision_database(database, *vault, keychain));
  EXPECT_EQ(first.path, database);
  EXPECT_EQ(shown(keychain.get_secret(kDbKeyAccount)), "(absent)");
  folder.write(database, "data");
  must(keychain.set_secret(kDbKeyAccount, "stale"));
  EXPECT_EQ(must(provision_database(database, *vault, keychain)).key.expose(), first.key.expose());
}

TEST_F(Provisioning, AnExistingDatabaseNeverGetsANewKey) {
  folder.write(database, "data");
  EXPECT_EQ(error_text(provision_database(database, *vault, DenyingStore())),
            "storage error: the database exists but its key was not found: denied");
  EXPECT_FALSE(provision_database(database, memory, keychain));
  EXPECT_FALSE(std::filesystem::exists(folder / kVaultFileName));

  must(keychain.set_secret(kDbKeyAccount, "older"));
  EXPECT_EQ(must(provision_database(database, *vault, keychain)).key.expose(), "older");
  EXPECT_EQ(shown(vault->get_secret(kDbKeyAccount)), "older");
  EXPECT_EQ(must(provision_database(database, memory, keychain)).path, database);
  DenyingStore unwritable;
  EXPECT_EQ(must(provision_database(database, unwritable, keychain)).key.expose(), "older");
}

TEST_F(Provisioning, AKeyThatDiesWithTheProcessGetsADatabaseThatDoesToo) {
  std::filesystem::path used;
  {
    const DatabaseAccess access = must(provision_database(database, memory, keychain));
    used = access.path;
    must(tq_base::write_file(used, "data"));
  }
  EXPECT_FALSE(std::filesystem::exists(used));
  EXPECT_FALSE(std::filesystem::exists(database));
}

}  // namespace
}  // namespace tq_security
