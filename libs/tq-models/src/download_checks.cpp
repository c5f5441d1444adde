#include "download_checks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "model_files.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/bytes.hpp"
#include "tq_base/sha256.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/net_guard.hpp"
#include "tq_types/models.hpp"

namespace tq_models {
namespace {

namespace fs = std::filesystem;
using tq_base::trim;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::uint64_t kLargestFileReadWhole = 16 << 20;

std::optional<std::uint64_t> parse_number(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
  return error == std::errc() && end == text.end() ? std::optional(number) : std::nullopt;
}

TqResult<std::string> sha256_in_pieces(const fs::path& path) {
  const auto file = tq_base::FileDescriptor::open(path, O_RDONLY);
  if (!file) return storage_failure("failed to open", path, file.error(), "for SHA-256 verification");

  tq_base::Sha256 hash;
  std::array<char, 64 * 1024> piece;
  while (const ssize_t count = TEMP_FAILURE_RETRY(::read(file->number(), piece.data(), piece.size()))) {
    if (count < 0) {
      return storage_failure("failed reading", path, tq_base::last_os_error().error(), "during SHA-256 verification");
    }
    hash.update(std::string_view(piece.data(), count));
  }
  return tq_base::to_hex(hash.finish());
}

}  // namespace

TqResult<void> validate_download_url(const tq_base::Url& url) {
  if (url.scheme() == "https") return {};
  if (url.scheme() != "http") {
    return fail(TqError::ModelValidation,
                std::format("unsupported download URL scheme '{}': {}", url.scheme(), url.text()));
  }
  if (tq_security::is_loopback_host(url)) return {};
  return fail(TqError::ModelValidation,
              std::format("non-loopback plain HTTP download URL is forbidden: {}", url.text()));
}

TqResult<void> validate_sha256_format(std::string_view digest) {
  const auto is_hex = [](char digit) { return tq_base::hex_digit_value(digit).has_value(); };
  if (trim(digest).size() == 64 && std::ranges::all_of(trim(digest), is_hex)) return {};
  return fail(TqError::ModelValidation,
              std::format("invalid expected SHA-256 digest '{}': must be 64 hex characters", digest));
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  value = trim(value);
  if (!value.starts_with(kUnit)) return std::nullopt;
  value.remove_prefix(kUnit.size());

  const std::size_t dash = value.find('-'), slash = value.find('/');
  if (slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto start = parse_number(value.substr(0, dash));
  if (!start) return std::nullopt;
  return ContentRange{*start, parse_number(value.substr(slash + 1))};
}

TqResult<std::uint64_t> existing_file_len(const fs::path& path) {
  std::error_code error;
  const std::uint64_t size = fs::file_size(path, error);
  if (error == std::errc::no_such_file_or_directory) return 0;
  if (error) return storage_failure("failed to stat", path, error);
  return size;
}

TqResult<bool> verify_file_sha256(const fs::path& path, std::string_view expected) {
  std::error_code error;
  const std::uint64_t size = fs::file_size(path, error);
  if (error) return storage_failure("failed to stat", path, error);

  if (size > kLargestFileReadWhole) {
    TQ_TRY(const std::string digest, sha256_in_pieces(path));
    return tq_base::ascii::equals_ignoring_case(digest, trim(expected));
  }
  const auto bytes = tq_base::read_file(path);
  if (!bytes) return storage_failure("failed to read", path, bytes.error());
  return tq_types::verify_sha256_hex(*bytes, expected);
}

}  // namespace tq_models
