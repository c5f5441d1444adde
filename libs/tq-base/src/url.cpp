#include "tq_base/url.hpp"

#include <ada.h>
#include <arpa/inet.h>

#include <charconv>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_base {

Url::Url() {
  static const Url blank = *parse("about:blank");
  parsed_ = blank.parsed_;
}

Url::Url(ada::url_aggregator parsed) : parsed_(std::make_shared<ada::url_aggregator>(std::move(parsed))) {}

std::optional<Url> Url::parse(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto parsed = ada::parse<ada::url_aggregator>(text);
  return parsed ? std::optional(Url(std::move(*parsed))) : std::nullopt;
}

std::optional<Url> Url::resolve(std::string_view reference) const {
  if (!is_valid_utf8(reference)) return std::nullopt;
  auto parsed = ada::parse<ada::url_aggregator>(reference, parsed_.get());
  return parsed ? std::optional(Url(std::move(*parsed))) : std::nullopt;
}

std::string_view Url::text() const { return parsed_->get_href(); }

std::string_view Url::scheme() const { return text().substr(0, text().find(':')); }

std::string_view Url::host() const { return parsed_->get_hostname(); }

std::optional<std::uint16_t> Url::port() const {
  const std::string_view digits = parsed_->get_port();
  if (digits.empty()) return std::nullopt;
  std::uint16_t port = 0;
  std::from_chars(digits.begin(), digits.end(), port);
  return port;
}

std::string_view Url::path() const { return parsed_->get_pathname(); }

std::optional<std::string_view> Url::query() const {
  if (!parsed_->has_search()) return std::nullopt;
  const std::string_view search = parsed_->get_search();
  return search.empty() ? search : search.substr(1);
}

bool Url::has_fragment() const { return parsed_->has_hash(); }

bool Url::has_credentials() const { return parsed_->has_credentials(); }

Url Url::with_path(std::string_view path) const {
  ada::url_aggregator changed = *parsed_;
  changed.set_pathname(path);
  return Url(std::move(changed));
}

Url Url::with_query_pair(std::string_view name, std::string_view value) const {
  ada::url_search_params pair;
  pair.append(name, value);
  std::string search = "?" + std::string(query().value_or(""));
  if (search.size() > 1) search += '&';
  ada::url_aggregator changed = *parsed_;
  changed.set_search(search + pair.to_string());
  return Url(std::move(changed));
}

Url Url::without_query() const {
  ada::url_aggregator changed = *parsed_;
  changed.set_search("");
  return Url(std::move(changed));
}

Url Url::without_fragment() const {
  ada::url_aggregator changed = *parsed_;
  changed.set_hash("");
  return Url(std::move(changed));
}

bool is_loopback_url(const Url& url) {
  // The parser has brought an address into its one canonical spelling, so ::1 has one form.
  const std::string host(url.host());
  if (ascii::equals_ignoring_case(host, "localhost") || host == "[::1]") return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && ntohl(address.s_addr) >> 24 == 127;
}

}  // namespace tq_base
