#include "tq_security/sealed_vault.hpp"

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <sys/resource.h>

#include <csignal>
#include <latch>
#include <thread>

#include "key_store_contract.hpp"
#include "keys/vault_json.hpp"
#include "tq_base/bytes.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/sha256.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_security {
namespace {

namespace fs = std::filesystem;
using testing::StartsWith;
using tq_base::read_file;
using tq_test::must;
using tq_test::ScopedVariable;
using tq_test::TempDir;

/// A vault under /tmp would get no seal.
TempDir folder_outside_tmp() {
  const ScopedVariable elsewhere("TMPDIR", "/var/tmp");
  return {};
}

class Vault : public testing::Test {
 protected:
  std::unique_ptr<LocalSealedVault> open() const { return must(LocalSealedVault::open(path)); }
  fs::path seal_path() const { return must(default_external_seal_path(path)); }

  static std::string secret_in(const tq_types::TqResult<std::unique_ptr<LocalSealedVault>>& vault) {
    return vault ? shown((*vault)->get_secret("a")) : vault.error().message;
  }
  std::string secret_after_restart() const { return secret_in(LocalSealedVault::open(path)); }

  TempDir folder = folder_outside_tmp();
  ScopedVariable temporary{"TMPDIR", std::nullopt};
  ScopedVariable home{"HOME", (folder / "home").string()};
  ScopedVariable user{"USER", "ada"};
  fs::path path = folder / "data" / kVaultFileName;
};

std::ptrdiff_t count_files(const fs::path& folder) { return std::distance(fs::directory_iterator(folder), {}); }

TEST_F(Vault, KeepsTheContract) { expect_key_store_contract(*open(), "local vault"); }

TEST_F(Vault, WritesOnlyOnChangeAndOnlyForItsOwner) {
  const auto vault = open();
  must(vault->delete_secret("a"));
  EXPECT_FALSE(fs::exists(path));
  const std::string awkward("\"\\\n\x01\0é😀", 11);
  must(vault->set_secret("a", awkward));
  EXPECT_EQ(secret_after_restart(), awkward);
  for (const fs::path& file : {path, seal_path()}) {
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms(0700));
    EXPECT_EQ(count_files(file.parent_path()), 1);
  }
  must(vault->delete_secret("a"));
  EXPECT_EQ(fs::file_size(path), 30);
  EXPECT_EQ(secret_after_restart(), "(absent)");
}

TEST_F(Vault, KeepsItsStoredFormat) {
  must(open()->set_secret("a", "b"));
  const std::string name = fs::canonical(path);
  const std::string tag = tq_base::sha256_hex(name).substr(0, 16);
  const std::string seal = must(read_file(folder / ("home/.config/quelvo/.app.quelvo.seal." + tag + ".bin")));
  const std::string home_folder = folder / "home";
  const auto key =
      tq_base::Sha256()
          .update("tarnwick-local-sealed-vault-v1:" + name + ":home:" + home_folder + ":user:ada:seal:" + seal)
          .finish();

  std::string file = must(read_file(path));
  auto* bytes = reinterpret_cast<std::uint8_t*>(file.data());
  const int size = static_cast<int>(file.size()) - 28;
  int written = 0;
  const tq_base::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> cipher(EVP_CIPHER_CTX_new());
  EVP_DecryptInit(cipher.get(), EVP_aes_256_gcm(), key.data(), bytes);
  EVP_DecryptUpdate(cipher.get(), nullptr, &written, tq_base::as_bytes("tarnwick-vault-v1").data(), 17);
  EVP_DecryptUpdate(cipher.get(), bytes + 12, &written, bytes + 12, size);
  EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_SET_TAG, 16, bytes + 12 + size);
  EXPECT_EQ(EVP_DecryptFinal(cipher.get(), bytes, &written), 1);
  EXPECT_EQ(file.substr(12, size), R"([["app.tarnwick.desktop","a","b"]])");
}

TEST_F(Vault, RefusesAnyDamageAndLeavesTheFileAlone) {
  must(open()->set_secret("a", "b"));
  const std::string good = must(read_file(path));
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string damaged = good;
    damaged[at] ^= 1;
    must(tq_base::write_file(path, damaged));
    EXPECT_EQ(secret_after_restart(), "failed to decrypt local sealed vault") << at;
    EXPECT_EQ(must(read_file(path)), damaged);
  }
  fs::resize_file(path, 27);
  EXPECT_EQ(secret_after_restart(), "sealed vault file is truncated");
  for (const int size : {31, 33}) {
    fs::resize_file(seal_path(), size);
    EXPECT_EQ(secret_after_restart(), "corrupt external vault seal length");
  }
}

TEST_F(Vault, OpensOnlyInItsPlaceAndForItsUser) {
  must(open()->set_secret("a", "b"));
  const fs::path copy = folder.write("copy/vault.bin", must(read_file(path)));
  EXPECT_EQ(secret_in(LocalSealedVault::open_internal(copy, seal_path())), "failed to decrypt local sealed vault");
  const ScopedVariable nobody("USER", std::nullopt), other("USERNAME", "eve");
  EXPECT_EQ(secret_after_restart(), "failed to decrypt local sealed vault");
  const ScopedVariable same("USERNAME", "ada");
  EXPECT_EQ(secret_after_restart(), "b");
}

TEST_F(Vault, IsMovedUnderASealAtOnce) {
  must(must(LocalSealedVault::open_internal(path, {}))->set_secret("a", "b"));
  EXPECT_EQ(secret_after_restart(), "b");
  EXPECT_EQ(secret_in(LocalSealedVault::open_internal(path, {})), "failed to decrypt local sealed vault");
}

TEST_F(Vault, HasNoSealInATemporaryFolderOrWithoutAHome) {
  EXPECT_FALSE(default_external_seal_path("/tmp/x/vault.bin"));
  EXPECT_TRUE(default_external_seal_path("/tmpfoo/vault.bin"));
  {
    const ScopedVariable here("TMPDIR", folder.path().string() + "/");
    EXPECT_FALSE(default_external_seal_path(path));
  }
  const ScopedVariable homeless("HOME", std::nullopt);
  EXPECT_FALSE(default_external_seal_path(path));
}

TEST_F(Vault, ReopensWhenItsFolderWasMadeBehindALink) {
  fs::create_directory(folder / "real");
  fs::create_directory_symlink("real", folder / "link");
  path = folder / "link/new" / kVaultFileName;
  must(open()->set_secret("a", "b"));
  EXPECT_EQ(secret_after_restart(), "b");
}

TEST_F(Vault, TakesOnlyNotFoundForAbsent) {
  const fs::path unreadable = folder / std::string(300, 'x');
  EXPECT_THAT(secret_in(LocalSealedVault::open_internal(unreadable, {})), StartsWith("failed to read sealed vault: "));
  EXPECT_THAT(secret_in(LocalSealedVault::open_internal(path, unreadable)),
              StartsWith("failed to read external vault seal: "));
  fs::create_symlink("unmounted/vault.bin", path);
  EXPECT_THAT(secret_after_restart(), StartsWith("failed to read sealed vault: "));
  EXPECT_THAT(secret_in(LocalSealedVault::open(folder.write("file", "") / "vault.bin")),
              StartsWith("failed to create sealed vault dir: "));
}

/// Unlike a folder's permissions, a limit on file sizes also stops root.
tq_types::TqResult<void> on_a_full_disk(const std::function<tq_types::TqResult<void>()>& change) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit usual{};
  ::getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit tiny{10, usual.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  const tq_base::ScopeExit restore([&] { ::setrlimit(RLIMIT_FSIZE, &usual); });
  return change();
}

TEST_F(Vault, AFailedWriteChangesNeitherMemoryNorDisk) {
  const auto vault = open();
  must(vault->set_secret("a", "old"));
  EXPECT_THAT(on_a_full_disk([&] { return vault->set_secret("a", "new"); }).error().message,
              StartsWith("failed to write secret file: "));
  EXPECT_FALSE(on_a_full_disk([&] { return vault->set_secret("b", "new"); }));
  EXPECT_FALSE(on_a_full_disk([&] { return vault->delete_secret("a"); }));
  EXPECT_EQ(shown(vault->get_secret("a")), "old");
  EXPECT_EQ(shown(vault->get_secret("b")), "(absent)");
  EXPECT_EQ(secret_after_restart(), "old");
  EXPECT_EQ(count_files(path.parent_path()), 1);

  must(vault->delete_secret("a"));
  EXPECT_EQ(secret_after_restart(), "(absent)");
}

TEST_F(Vault, FirstOpensThatRaceAgreeOnOneSeal) {
  std::array<std::unique_ptr<LocalSealedVault>, 8> vaults;
  {
    std::latch start(vaults.size());
    std::vector<std::jthread> openers;
    for (auto& vault : vaults) {
      openers.emplace_back([&] {
        start.arrive_and_wait();
        vault = open();
      });
    }
  }
  for (const auto& vault : vaults) {
    must(vault->set_secret("a", "b"));
    EXPECT_EQ(secret_after_restart(), "b");
  }
}

TEST(VaultJson, ReadsAnySpellingOfItsShapeAndNothingElse) {
  const SecretMap entries = must(read_vault_json(R"( [ ["s","a","old"] , [ "s", "\u0061", "\ud83d\ude00\/\n" ] ] )"));
  EXPECT_EQ(entries.at({"s", "a"}).expose(), "😀/\n");
  for (const char* text : {"", "{}", "[] x", R"([["s","a"]])", R"([["s","a","b","c"]])", R"([["s","a",1]])",
                           R"([["s","a","b"],])", R"([["s","a","\ud83d"]])", R"([["s","a","b)", R"([["s","a","\)"}) {
    EXPECT_THAT(tq_test::error_text(read_vault_json(text)), testing::HasSubstr("corrupt local sealed vault JSON: "))
        << text;
  }
}

}  // namespace
}  // namespace tq_security
