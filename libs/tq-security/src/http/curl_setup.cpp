#include "http/curl_setup.hpp"

#include <malloc.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <cstring>

namespace tq_security {
namespace {

constexpr const char* kCipherSuites = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";
// A starred group sends its key share at once, which spares a classical server a second round trip.
constexpr const char* kKeyExchangeGroups = "*X25519MLKEM768:*X25519:P-256:P-384";
constexpr long kReceiveBufferBytes = 128 * 1024;
// To libcurl, zero means five minutes.
constexpr std::chrono::milliseconds kNoConnectLimit = std::chrono::days(20);

// libcurl copies headers into buffers of its own, so all that it frees is wiped.
void wiping_free(void* block) {
  if (block) tq_base::wipe(block, malloc_usable_size(block));
  std::free(block);
}

void* wiping_realloc(void* block, std::size_t size) {
  void* moved = std::malloc(size);
  if (moved && block) {
    std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
    wiping_free(block);
  }
  return moved;
}

bool start_curl() {
  static const CURLcode outcome =
      curl_global_init_mem(CURL_GLOBAL_DEFAULT, std::malloc, wiping_free, wiping_realloc, strdup, std::calloc);
  return outcome == CURLE_OK;
}

/// Remembers the first refusal: a request must never go out with one of its safeguards missing.
struct OptionSetter {
  CURL* easy;
  CURLcode outcome = CURLE_OK;

  void operator()(CURLoption option, auto value) {
    if (outcome == CURLE_OK) outcome = curl_easy_setopt(easy, option, value);
  }
};

CURLcode install_roots(CURL*, void* tls_context, void* own_roots) {
  X509_STORE* roots = own_roots ? static_cast<X509_STORE*>(own_roots) : public_roots();
  if (!roots) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(tls_context), roots);
  return CURLE_OK;
}

void set_tls(OptionSetter& set, X509_STORE* own_roots) {
  set(CURLOPT_SSLVERSION, long{CURL_SSLVERSION_TLSv1_3});
  set(CURLOPT_TLS13_CIPHERS, kCipherSuites);
  set(CURLOPT_SSL_EC_CURVES, kKeyExchangeGroups);
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_SSL_CTX_FUNCTION, install_roots);
  set(CURLOPT_SSL_CTX_DATA, own_roots);
}

/// Wider than the outbound guard's test: no spelling of this machine may be handed to a proxy.
bool names_this_machine(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  const bool in_loopback_net = host.starts_with("127.") && host.find_first_not_of("0123456789.") == host.npos;
  return in_loopback_net || host == "localhost" || host.ends_with(".localhost") || host == "[::1]" ||
         host.starts_with("[::ffff:7f") || host == "0.0.0.0";
}

void set_connection(OptionSetter& set, const PqcHttpClientOptions& options, const tq_base::Url& url) {
  // The normalised text leaves libcurl's parser no room to see another host or path than ours saw.
  set(CURLOPT_URL, std::string(url.text()).c_str());
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  set(CURLOPT_CONNECTTIMEOUT_MS, std::max<long>(1, options.connect_timeout.value_or(kNoConnectLimit).count()));
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (options.no_proxy || names_this_machine(url.host())) set(CURLOPT_PROXY, "");
  if (options.user_agent) set(CURLOPT_USERAGENT, options.user_agent->c_str());
}

void set_method(OptionSetter& set, const HttpRequest& request) {
  if (request.method == HttpMethod::Delete) set(CURLOPT_CUSTOMREQUEST, "DELETE");
  if (request.method == HttpMethod::Post) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_POSTFIELDS, request.body.data());
  }
}

HttpResult<void> append_line(CurlList& list, const char* line) {
  curl_slist* head = curl_slist_append(list.get(), line);
  if (!head) return http_failure(HttpError::Invalid, "out of memory");
  if (!list) list.reset(head);
  return {};
}

HttpResult<void> append_header(CurlList& list, const HttpHeader& header) {
  if (!is_valid_header_name(header.name())) return http_failure(HttpError::Invalid, "invalid HTTP header name");
  if (!header.is_valid()) return http_failure(HttpError::Invalid, "invalid value for HTTP header " + header.name());
  tq_base::WipedVector<char> line(header.name().begin(), header.name().end());
  // "Name:" alone would remove the header; "Name;" is how libcurl spells an empty one.
  if (header.value().find_first_not_of(" \t") == std::string_view::npos) {
    line.push_back(';');
  } else {
    line.append_range(std::string_view(": "));
    line.append_range(header.value());
  }
  line.push_back('\0');
  return append_line(list, line.data());
}

HttpResult<CurlList> header_list(std::span<const HttpHeader> headers) {
  CurlList list;
  for (const HttpHeader& header : headers) TQ_CHECK(append_header(list, header));
  // Left alone, libcurl calls every body a form, and waits a second for leave to send a large one.
  if (!find_header(headers, "Content-Type")) TQ_CHECK(append_line(list, "Content-Type:"));
  if (!find_header(headers, "Expect")) TQ_CHECK(append_line(list, "Expect:"));
  return list;
}

}  // namespace

HttpResult<CurlMulti> take_multi(HttpClientState& client) {
  if (auto idle = client.idle.lock(); !idle->empty()) {
    CurlMulti multi = std::move(idle->back());
    idle->pop_back();
    return multi;
  }
  CurlMulti multi(start_curl() ? curl_multi_init() : nullptr);
  if (!multi) return http_failure(HttpError::Invalid, "failed to start the HTTP library");
  // A cancelled request must not wait for a name look-up that hangs.
  curl_multi_setopt(multi.get(), CURLMOPT_QUICK_EXIT, 1L);
  return multi;
}

HttpResult<CurlRequest> prepare_request(const HttpClientState& client, const HttpRequest& request) {
  if (request.url.scheme() != "http" && request.url.scheme() != "https") {
    return http_failure(HttpError::Invalid, "URL scheme is not allowed");
  }
  CurlRequest prepared{.easy = CurlEasy(start_curl() ? curl_easy_init() : nullptr)};
  if (!prepared.easy) return http_failure(HttpError::Invalid, "failed to start the HTTP library");
  TQ_TRY(prepared.headers, header_list(request.headers));

  OptionSetter set{prepared.easy.get()};
  set_connection(set, client.options, request.url);
  set_tls(set, client.own_roots.get());
  set_method(set, request);
  set(CURLOPT_HTTPHEADER, prepared.headers.get());
  if (set.outcome != CURLE_OK) return http_failure(HttpError::Invalid, curl_easy_strerror(set.outcome));
  return prepared;
}

}  // namespace tq_security
