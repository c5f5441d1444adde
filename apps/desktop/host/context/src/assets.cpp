#include "tq_app_context/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "tq_app_context/embedded.hpp"
#include "tq_base/bytes.hpp"
#include "tq_base/url.hpp"

namespace tq_app_context {
namespace {

constexpr std::string_view kPolicy =
    "default-src 'self'; connect-src 'self' ipc:; style-src 'self' 'unsafe-inline'; img-src 'self' data: asset:";

constexpr std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"}, {".svg", "image/svg+xml"}};

std::string percent_decoded(std::string_view text) {
  std::string decoded;
  while (!text.empty()) {
    const auto high = text.size() >= 3 && text[0] == '%' ? tq_base::hex_digit_value(text[1]) : std::nullopt;
    const auto low = high ? tq_base::hex_digit_value(text[2]) : std::nullopt;
    decoded += low ? static_cast<char>(*high * 16 + *low) : text[0];
    text.remove_prefix(low ? 3 : 1);
  }
  return decoded;
}

const EmbeddedAsset* find_asset(std::string_view path) {
  std::string key = percent_decoded(path);
  if (!key.starts_with('/')) key.insert(0, "/");
  const auto assets = embedded_assets();
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (const auto found = std::ranges::find(assets, candidate, &EmbeddedAsset::key); found != assets.end()) {
      return &*found;
    }
  }
  return nullptr;
}

std::optional<std::string> expand(const EmbeddedAsset& asset) {
  std::size_t size = asset.plain_size_in_bytes;
  std::string plain(size, '\0');
  const auto result = BrotliDecoderDecompress(asset.brotli.size(), tq_base::as_bytes(asset.brotli).data(), &size,
                                              reinterpret_cast<std::uint8_t*>(plain.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return plain;
}

std::string_view content_type(std::string_view key) {
  for (const auto& [extension, type] : kContentTypes) {
    if (key.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::string document_policy() {
  std::string policy = std::string(kPolicy) + "; script-src 'self'";
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (!asset.script_hash.empty()) policy.append(" ").append(asset.script_hash);
  }
  return policy;
}

}  // namespace

bool is_application_url(std::string_view url) {
  const auto parsed = tq_base::Url::parse(url);
  return parsed && parsed->resolve("/") == tq_base::Url::parse(kEntryUrl)->resolve("/");
}

std::optional<ServedAsset> serve_asset(std::string_view path) {
  const EmbeddedAsset* asset = find_asset(path);
  auto body = asset ? expand(*asset) : std::nullopt;
  if (!body) return std::nullopt;
  ServedAsset served{std::move(*body), std::string(content_type(asset->key))};
  if (asset->key.ends_with(".html")) served.content_security_policy = document_policy();
  return served;
}

}  // namespace tq_app_context
