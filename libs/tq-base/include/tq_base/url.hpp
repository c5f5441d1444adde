#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ada {
struct url_aggregator;
}

namespace tq_base {

/// An absolute URL by the WHATWG URL Standard. Immutable, and cheap to copy. The default is "about:blank".
class Url {
 public:
  Url();
  static std::optional<Url> parse(std::string_view text);

  /// The normalised form.
  std::string_view text() const;
  /// Without the colon.
  std::string_view scheme() const;
  /// Empty when there is none. An IPv6 address keeps its brackets.
  std::string_view host() const;
  /// Nothing for the scheme's default port.
  std::optional<std::uint16_t> port() const;
  std::string_view path() const;
  /// Without the "?".
  std::optional<std::string_view> query() const;
  bool has_fragment() const;
  /// A user name or a password.
  bool has_credentials() const;

  /// Resolves a reference against this URL, as a link or a redirect is.
  std::optional<Url> resolve(std::string_view reference) const;
  Url with_path(std::string_view path) const;
  /// Appends `name=value`, form-encoded, after what the query already has.
  Url with_query_pair(std::string_view name, std::string_view value) const;
  Url without_query() const;
  Url without_fragment() const;

  bool operator==(const Url& other) const { return text() == other.text(); }

 private:
  explicit Url(ada::url_aggregator parsed);

  std::shared_ptr<const ada::url_aggregator> parsed_;
};

/// The host is "localhost", an address of 127.0.0.0/8, or ::1. No name is looked up.
bool is_loopback_url(const Url& url);

}  // namespace tq_base
