#include "assemblyai/remote_cleanup.hpp"

#include <future>

#include "assemblyai/api_session.hpp"
#include "http_exchange.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/assemblyai.hpp"

namespace tq_stt::assemblyai {
namespace {

using namespace std::chrono_literals;
using tq_security::HttpClient;
using tq_security::HttpRequest;

constexpr std::string_view kLogTarget = "tq_stt::assemblyai";
constexpr auto kCleanupTimeout = 10s;

/// A delete outlives its engine, so the process owns it. Destroying a future waits for its thread.
tq_base::Guarded<std::vector<std::future<void>>>& cleanups() {
  static tq_base::Guarded<std::vector<std::future<void>>> instance;
  return instance;
}

void send_delete(const std::shared_ptr<const HttpClient>& http, HttpRequest request) {
  const auto response = http->send(std::move(request));
  if (!response) {
    tq_base::log::debug(kLogTarget, "remote transcript cleanup did not complete");
  } else if (!response->is_success()) {
    tq_base::log::debug(kLogTarget, "remote transcript cleanup was not accepted", {{"status", response->status()}});
  }
}

}  // namespace

void begin_remote_cleanup(const cloud::CloudClientBase& base, std::string_view key, std::string_view job_path) {
  if (!base.config.zero_data_retention || base.config.air_gapped) return;
  // Asked on this thread, since what the gate looks at may be gone before the delete has ended.
  if (base.outbound_gate && base.outbound_gate->outbound_blocked()) {
    tq_base::log::debug(kLogTarget, "skipped remote transcript cleanup: Hollin Mode is on");
    return;
  }
  auto authorization = net::authorization_header(tq_base::trim(key));
  if (!authorization) return;
  HttpRequest request{.method = tq_security::HttpMethod::Delete,
                      .url = api_url(base.config.endpoint, job_path),
                      .headers = {std::move(*authorization)},
                      .deadline = tq_base::system_clock().instant() + kCleanupTimeout};

  const auto running = cleanups().lock();
  std::erase_if(*running, [](const auto& cleanup) { return cleanup.wait_for(0s) == std::future_status::ready; });
  // This runs as a transcription unwinds, where an exception would end the process.
  try {
    running->push_back(std::async(std::launch::async, send_delete, base.http, std::move(request)));
  } catch (const std::exception& error) {
    tq_base::log::warn(kLogTarget, "remote transcript cleanup could not start", {{"error", error.what()}});
  }
}

void wait_for_remote_cleanups() { cleanups().replace({}); }

}  // namespace tq_stt::assemblyai
