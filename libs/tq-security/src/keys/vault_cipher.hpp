#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tq_base/wipe.hpp"
#include "tq_types/error.hpp"

// The vault file: a random nonce of 12 bytes, the AES-256-GCM ciphertext and its tag of 16. Keys have 32 bytes.
namespace tq_security {

tq_types::TqResult<std::string> encrypt_vault(std::string_view plaintext, std::span<const std::uint8_t> key);
tq_types::TqResult<tq_base::WipedVector<char>> decrypt_vault(std::string_view file, std::span<const std::uint8_t> key);

}  // namespace tq_security
