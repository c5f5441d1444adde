#include "http/http_transfer.hpp"

#include <algorithm>

namespace tq_security {
namespace {

using tq_base::Instant;

Instant now() { return std::chrono::steady_clock::now(); }

std::string_view without_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

}  // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<HttpClientState> client, std::shared_ptr<const HttpRequest> request,
                           Limits limits)
    : client_(std::move(client)), request_(std::move(request)), limits_(std::move(limits)) {}

HttpTransfer::~HttpTransfer() {
  if (!multi_) return;
  curl_multi_remove_handle(multi_.get(), curl_.easy.get());
  curl_.easy.reset();
  client_->idle.lock()->push_back(std::move(multi_));
}

HttpResult<std::unique_ptr<HttpTransfer>> HttpTransfer::open(std::shared_ptr<HttpClientState> client,
                                                             std::shared_ptr<const HttpRequest> request,
                                                             Limits limits) {
  std::unique_ptr<HttpTransfer> transfer(new HttpTransfer(std::move(client), std::move(request), std::move(limits)));
  TQ_CHECK(transfer->attach());
  TQ_CHECK(transfer->run_until([&] { return transfer->status_ != 0; }));
  return transfer;
}

HttpResult<std::string_view> HttpTransfer::next_chunk() {
  TQ_CHECK(run_until([this] { return !unread_.empty() || outcome_ == CURLE_OK; }));
  chunk_.clear();
  chunk_.swap(unread_);
  return chunk_;
}

HttpResult<void> HttpTransfer::attach() {
  TQ_TRY(curl_, prepare_request(*client_, *request_));
  CURL* easy = curl_.easy.get();
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text_.data());
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  TQ_TRY(multi_, take_multi(*client_));
  const CURLMcode added = curl_multi_add_handle(multi_.get(), easy);
  if (added != CURLM_OK) return http_failure(HttpError::Invalid, curl_multi_strerror(added));
  return {};
}

HttpResult<void> HttpTransfer::run_until(const std::function<bool()>& ready) {
  if (limits_.stop.stop_requested()) return check_limits();
  const std::stop_callback wake(limits_.stop, [this] { curl_multi_wakeup(multi_.get()); });
  const auto& stall_timeout = client_->options.stall_timeout;
  Instant stalled_at = Instant::max();
  curl_off_t moved = -1;
  while (!ready()) {
    if (outcome_) return std::unexpected(failure());
    TQ_CHECK(check_limits());
    TQ_CHECK(perform());
    if (ready() || outcome_) continue;

    if (stall_timeout && std::exchange(moved, bytes_moved()) != bytes_moved()) stalled_at = now() + *stall_timeout;
    if (now() >= stalled_at) return http_failure(HttpError::Timeout, "the transfer stalled");
    wait_for_activity(std::min({stalled_at, limits_.timeout_at, request_->deadline}));
  }
  return {};
}

HttpResult<void> HttpTransfer::check_limits() const {
  if (limits_.stop.stop_requested()) return http_failure(HttpError::Cancelled, "request cancelled");
  if (now() < std::min(request_->deadline, limits_.timeout_at)) return {};
  const bool deadline_came_first = request_->deadline <= limits_.timeout_at;
  return http_failure(deadline_came_first ? HttpError::DeadlinePassed : HttpError::Timeout, "operation timed out");
}

HttpResult<void> HttpTransfer::perform() {
  int count = 0;
  const CURLMcode performed = curl_multi_perform(multi_.get(), &count);
  if (performed != CURLM_OK) return http_failure(HttpError::Transport, curl_multi_strerror(performed));
  if (const CURLMsg* done = curl_multi_info_read(multi_.get(), &count)) outcome_ = done->data.result;
  return {};
}

void HttpTransfer::wait_for_activity(Instant until) const {
  using std::chrono::milliseconds;
  const auto left = std::clamp<Instant::duration>(until - now(), milliseconds(0), std::chrono::hours(1));
  curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(std::chrono::ceil<milliseconds>(left).count()), nullptr);
}

curl_off_t HttpTransfer::bytes_moved() const {
  curl_off_t sent = 0;
  curl_off_t received = 0;
  curl_easy_getinfo(curl_.easy.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
  curl_easy_getinfo(curl_.easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
  return sent + received + std::ssize(headers_);
}

HttpError HttpTransfer::failure() const {
  const CURLcode code = *outcome_;
  if (code == CURLE_OK || code == CURLE_ABORTED_BY_CALLBACK) {
    return {HttpError::Transport, "the connection closed before a reply arrived"};
  }
  // The long text about a proxy can quote its address, password and all.
  const bool has_detail = error_text_[0] != '\0' && code != CURLE_COULDNT_RESOLVE_PROXY;
  std::string text = has_detail ? error_text_.data() : curl_easy_strerror(code);
  if (code == CURLE_URL_MALFORMAT) return {HttpError::Invalid, std::move(text)};
  if (code == CURLE_OPERATION_TIMEDOUT)
    return {sent_ ? HttpError::Timeout : HttpError::ConnectTimeout, std::move(text)};
  return {sent_ ? HttpError::Transport : HttpError::Connect, std::move(text)};
}

void HttpTransfer::take_header_line(std::string_view line) {
  const bool is_trailer = status_ != 0;
  if (is_trailer) return;
  if (line.starts_with("HTTP/")) return headers_.clear();
  if (const std::size_t colon = line.find(':'); colon != line.npos) {
    headers_.emplace_back(line.substr(0, colon), without_blanks(line.substr(colon + 1)));
  } else if (without_blanks(line).empty()) {
    long status = 0;
    curl_easy_getinfo(curl_.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // After an interim reply the real one is still to come.
    if (status >= 200) status_ = static_cast<int>(status);
  }
}

int HttpTransfer::on_connected(void* self, char*, char*, int, int) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  // When a reused connection dies unanswered libcurl sends again, but the peer may have acted on a POST already.
  const bool is_repeat = std::exchange(transfer.sent_, true);
  return is_repeat && transfer.request_->method == HttpMethod::Post ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

std::size_t HttpTransfer::on_header(char* bytes, std::size_t, std::size_t count, void* self) {
  static_cast<HttpTransfer*>(self)->take_header_line({bytes, count});
  return count;
}

std::size_t HttpTransfer::on_body(char* bytes, std::size_t, std::size_t count, void* self) {
  static_cast<HttpTransfer*>(self)->unread_.append(bytes, count);
  return count;
}

}  // namespace tq_security
