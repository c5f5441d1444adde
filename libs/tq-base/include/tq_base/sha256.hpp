#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace tq_base {

/// A running SHA-256 computation.
class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();

  Sha256& update(std::string_view bytes);
  /// Ends the computation and begins a new one.
  Digest finish();

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

/// 64 lower-case digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace tq_base
