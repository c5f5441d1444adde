#include "keys/vault_cipher.hpp"

#include <openssl/evp.h>

#include <array>

#include "tq_base/bytes.hpp"
#include "tq_base/owned.hpp"

namespace tq_security {
namespace {

using tq_base::as_bytes;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;
using Cipher = tq_base::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

// Stored vaults depend on it: it never changes.
constexpr std::string_view kAssociatedData = "tarnwick-vault-v1";
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

enum class Direction { Decrypt, Encrypt };

/// With no `output`, the input is only authenticated.
bool feed(const Cipher& cipher, std::string_view input, char* output) {
  int written = 0;
  return EVP_CipherUpdate(cipher.get(), reinterpret_cast<std::uint8_t*>(output), &written, as_bytes(input).data(),
                          static_cast<int>(input.size())) == 1;
}

bool finish(const Cipher& cipher) {
  std::array<std::uint8_t, EVP_MAX_BLOCK_LENGTH> nothing{};
  int written = 0;
  return EVP_CipherFinal_ex(cipher.get(), nothing.data(), &written) == 1;
}

TqResult<Cipher> start(Direction direction, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce) {
  Cipher cipher(EVP_CIPHER_CTX_new());
  const bool ready = cipher &&
                     EVP_CipherInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data(),
                                       direction == Direction::Encrypt) == 1 &&
                     feed(cipher, kAssociatedData, nullptr);
  if (!ready) return fail(TqError::Storage, "failed to initialize AES-256-GCM vault key");
  return cipher;
}

}  // namespace

TqResult<std::string> encrypt_vault(std::string_view plaintext, std::span<const std::uint8_t> key) {
  std::array<std::uint8_t, kNonceBytes> nonce{};
  tq_base::fill_random(nonce);
  TQ_TRY(const Cipher cipher, start(Direction::Encrypt, key, nonce));
  std::string file(tq_base::as_chars(nonce));
  file.resize(kNonceBytes + plaintext.size() + kTagBytes);
  const bool sealed =
      feed(cipher, plaintext, &file[kNonceBytes]) && finish(cipher) &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_GET_TAG, kTagBytes, &file[file.size() - kTagBytes]) == 1;
  if (!sealed) return fail(TqError::Storage, "failed to encrypt local sealed vault");
  return file;
}

TqResult<tq_base::WipedVector<char>> decrypt_vault(std::string_view file, std::span<const std::uint8_t> key) {
  if (file.size() < kNonceBytes + kTagBytes) return fail(TqError::Storage, "sealed vault file is truncated");
  TQ_TRY(const Cipher cipher, start(Direction::Decrypt, key, as_bytes(file).first(kNonceBytes)));
  const std::string_view ciphertext = file.substr(kNonceBytes, file.size() - kNonceBytes - kTagBytes);
  std::string tag(file.substr(file.size() - kTagBytes));
  tq_base::WipedVector<char> plaintext(ciphertext.size());
  const bool authentic = feed(cipher, ciphertext, plaintext.data()) &&
                         EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_SET_TAG, kTagBytes, tag.data()) == 1 &&
                         finish(cipher);
  if (!authentic) return fail(TqError::Storage, "failed to decrypt local sealed vault");
  return plaintext;
}

}  // namespace tq_security
