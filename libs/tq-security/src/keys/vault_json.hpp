#pragma once

#include "tq_security/key_store.hpp"

// The vault's plain text: [["service","account","secret"],…]. It does not go through `Json`, whose parser and strings
// would leave copies of the secrets in freed memory.
namespace tq_security {

tq_base::WipedVector<char> write_vault_json(const SecretMap& entries);

/// Of a repeated pair the last secret is kept.
tq_types::TqResult<SecretMap> read_vault_json(std::string_view text);

}  // namespace tq_security
