#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tq_base/url.hpp"
#include "tq_types/error.hpp"

namespace tq_models {

/// HTTPS, or plain HTTP from this machine.
tq_types::TqResult<void> validate_download_url(const tq_base::Url& url);
tq_types::TqResult<void> validate_sha256_format(std::string_view digest);

struct ContentRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> total;

  bool operator==(const ContentRange&) const = default;
};
std::optional<ContentRange> parse_content_range(std::string_view value);

/// 0 for a file that does not exist.
tq_types::TqResult<std::uint64_t> existing_file_len(const std::filesystem::path& path);
tq_types::TqResult<bool> verify_file_sha256(const std::filesystem::path& path, std::string_view expected);

}  // namespace tq_models
