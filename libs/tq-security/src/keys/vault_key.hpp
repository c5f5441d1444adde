#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "tq_base/wipe.hpp"
#include "tq_types/error.hpp"

namespace tq_security {

using SecretBytes = tq_base::WipedVector<std::uint8_t>;

/// Of two processes that create the seal together, both end up with the same one.
tq_types::TqResult<SecretBytes> load_or_create_seal(const std::filesystem::path& seal_path);

/// An empty `seal` stands for none.
SecretBytes derive_wrapping_key(const std::filesystem::path& vault_path, std::span<const std::uint8_t> seal);

}  // namespace tq_security
